// The drawing backend on SDL's renderer: atlas textures with their shrunk
// copies, quads batched into SDL_RenderGeometry, the target picture and its
// letterboxed presentation.
#include "sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform.h"

namespace {

// SDL's renderers in the order tried. Direct3D is every Windows system's own
// (with a software rasteriser where there is no card); elsewhere SDL's
// software renderer, since its OpenGL ones fail where ours did.
#ifdef _WIN32
const char* const DRIVERS[] = {"direct3d", "direct3d11", "direct3d12", "software"};
#else
const char* const DRIVERS[] = {"software"};
#endif

// The textures' byte order: blue, green, red, alpha in memory, SDL's
// ARGB8888 on little-endian machines, which every renderer of SDL's takes
// without converting and its software blitters draw fastest.
constexpr Uint32 TEXTURE_FORMAT = SDL_PIXELFORMAT_ARGB8888;

constexpr float HALF_STEP = 1.41421356f;  // a level's texels per pixel up to which it serves

SDL_Renderer* createRenderer(SDL_Window* window) {
  std::string tried;
  for (const char* name : DRIVERS) {
    for (int index = 0; index < SDL_GetNumRenderDrivers(); ++index) {
      SDL_RendererInfo info;
      if (SDL_GetRenderDriverInfo(index, &info) != 0 || std::strcmp(info.name, name) != 0) continue;
      if (SDL_Renderer* renderer = SDL_CreateRenderer(window, index, SDL_RENDERER_TARGETTEXTURE)) {
        return renderer;
      }
      tried += std::string(tried.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    }
  }
  throw TPlatformError("no SDL renderer either (" + (tried.empty() ? "none built in" : tried) +
                       ")");
}

// Straight colour from premultiplied texels, in TEXTURE_FORMAT's byte order:
// SDL's blending takes straight colour.
void unpremultiply(const uint8_t* from, int w, int h, uint8_t* to, int toStride) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = from + static_cast<size_t>(y) * w * 4;
    uint8_t* out = to + static_cast<size_t>(y) * toStride;
    for (int x = 0; x < w; ++x, in += 4, out += 4) {
      const unsigned a = in[3];
      const auto straight = [a](unsigned c) {
        return static_cast<uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
      };
      out[0] = straight(in[2]);
      out[1] = straight(in[1]);
      out[2] = straight(in[0]);
      out[3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace

// An atlas and its texture. A mipmapped atlas of W x H texels becomes a
// texture of 1.5 W x H: level 0 on the left, level n (W / 2^n x H / 2^n)
// from (W, H - H / 2^(n-1)) for n >= 1, each below the last. The atlas
// leaves empty texels at the right and bottom of every slot, so no sample
// from one level reaches into another.
struct TSdlRenderer::TAtlasTexture {
  TAtlas atlas;
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  uint32_t uploaded = 0;  // the atlas version in the texture; 0: none
  bool smooth = false;    // sampled linearly, rather than the nearest texel
  // Per level: where it starts and how far it spans, in the texture's 0..1
  // coordinates, for the atlas's texel coordinates.
  float left[TAtlas::MIP_LEVELS + 1] = {}, top[TAtlas::MIP_LEVELS + 1] = {};
  float perU[TAtlas::MIP_LEVELS + 1] = {}, perV[TAtlas::MIP_LEVELS + 1] = {};
};

TSdlRenderer::TSdlRenderer() = default;

TSdlRenderer::~TSdlRenderer() { close(); }

TAtlas& TSdlRenderer::atlas(int kind) {
  auto& slot = atlases_[static_cast<size_t>(kind) % KINDS];
  if (!slot) slot = std::make_unique<TAtlasTexture>();
  if (renderer_) {
    // Room for the shrunk copies beside level 0 in a mipmapped atlas's texture.
    const int columns = (kind & PICTURE_MIPMAPPED) ? 3 : 2;
    const auto fit = [](int limit, int most, int share) {
      return limit == 0 ? most : std::min(most, limit * 2 / share / TAtlas::ALIGN * TAtlas::ALIGN);
    };
    slot->atlas.setMaxSize(fit(maxTextureW_, TAtlas::MAX_WIDTH, columns),
                           fit(maxTextureH_, TAtlas::MAX_HEIGHT, 2));
  }
  return slot->atlas;
}

float TSdlRenderer::texelsPerPixel(const TCellRect& cell, float w, float h) {
  // As OpenGL picks its mipmap: by the axis shrunk most.
  return std::max(cell.w / std::abs(w), cell.h / std::abs(h));
}

int TSdlRenderer::levelFor(float texelsPerPixel) {
  int level = 0;
  float limit = HALF_STEP;
  while (level < TAtlas::MIP_LEVELS && texelsPerPixel > limit) {
    ++level;
    limit *= 2;
  }
  return level;
}

void TSdlRenderer::open(int pictureW, int pictureH) {
  renderer_ = createRenderer(window_);
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer_, &info);
  maxTextureW_ = info.max_texture_width;
  maxTextureH_ = info.max_texture_height;
  snap_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  picture_ = SDL_CreateTexture(renderer_, TEXTURE_FORMAT, SDL_TEXTUREACCESS_TARGET, pictureW,
                               pictureH);
  if (!picture_) {
    const std::string error = SDL_GetError();
    close();
    throw TPlatformError("SDL's " + std::string(info.name) +
                         " renderer cannot draw a picture of " + std::to_string(pictureW) +
                         " x " + std::to_string(pictureH) + ": " + error);
  }
  // Sharp pixels on the desktop: each picture pixel a block.
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  pictureW_ = pictureW;
  pictureH_ = pictureH;
  for (int kind = 0; kind < KINDS; ++kind) {
    if (atlases_[static_cast<size_t>(kind)]) atlas(kind);  // within the renderer's textures
  }
  onPicture_ = false;
  clear(0, 0, 0);
}

void TSdlRenderer::close() {
  vertices_.clear();
  for (auto& slot : atlases_) {
    if (slot && slot->texture) SDL_DestroyTexture(slot->texture);
    if (slot) slot->texture = nullptr, slot->uploaded = 0;
  }
  if (picture_) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

void TSdlRenderer::toPicture() {
  if (onPicture_) return;
  SDL_SetRenderTarget(renderer_, picture_);
  onPicture_ = true;
}

void TSdlRenderer::clear(uint8_t r, uint8_t g, uint8_t b) {
  vertices_.clear();  // everything queued would be covered
  if (!renderer_) return;
  toPicture();
  SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
  SDL_RenderClear(renderer_);
}

void TSdlRenderer::setAlphaBlend(bool on) {
  if (on == alphaBlend_) return;
  flush();
  alphaBlend_ = on;
}

void TSdlRenderer::changeBatch(int kind, bool smooth) {
  flush();
  kind_ = kind;
  smooth_ = smooth;
  atlas(kind);  // a kind seen for the first time gets its atlas
}

void TSdlRenderer::put(TAtlasTexture& texture, int level, float x0, float y0, float x1, float y1,
                       const TCellRect& cell, uint32_t colour) {
  SDL_Color tint;
  std::memcpy(&tint, &colour, sizeof tint);
  const size_t at = level;
  const float l = texture.left[at], t = texture.top[at];
  float u0 = l + cell.u0 * texture.perU[at], u1 = l + cell.u1 * texture.perU[at];
  float v0 = t + cell.v0 * texture.perV[at], v1 = t + cell.v1 * texture.perV[at];
  // SDL's software renderer draws a quad whose corners run right and down,
  // mirrored by its texture coordinates; the other way round it repeats
  // one texel.
  if (x1 < x0) std::swap(x0, x1), std::swap(u0, u1);
  if (y1 < y0) std::swap(y0, y1), std::swap(v0, v1);
  // Only what lies on the picture goes to SDL: a sprite just behind the
  // camera can be a hundred thousand pixels wide, and SDL's software
  // renderer makes a scratch surface as large as any quad that crosses the
  // picture's edge.
  const auto w = static_cast<float>(pictureW_), h = static_cast<float>(pictureH_);
  if (x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h || !(x0 < x1 && y0 < y1)) return;
  if (!snap_) {
    TPiece across, down;
    clip(x0, x1, u0, u1, w, &across, 1);
    clip(y0, y1, v0, v1, h, &down, 1);
    emit(across, down, tint);
    return;
  }
  // That renderer takes whole texels only, so a quad cut by the edge goes in
  // pieces: the texels the edge crosses, each alone, and the whole ones.
  TPiece across[3], down[3];
  const int columns = clip(x0, x1, u0, u1, w, across, static_cast<float>(texture.textureW));
  const int rows = clip(y0, y1, v0, v1, h, down, static_cast<float>(texture.textureH));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      TPiece x = across[column], y = down[row];
      // It also draws whole pixels from its own rounding of the corners:
      // given whole corners, it covers the pixels OpenGL and Direct3D
      // cover, those whose centres lie inside the quad.
      x.from = std::ceil(x.from - 0.5f), x.to = std::ceil(x.to - 0.5f);
      y.from = std::ceil(y.from - 0.5f), y.to = std::ceil(y.to - 0.5f);
      if (x.from < x.to && y.from < y.to) {
        emit(inward(x, static_cast<float>(texture.textureW)),
             inward(y, static_cast<float>(texture.textureH)), tint);
      }
    }
  }
}

int TSdlRenderer::clip(float from, float to, float tFrom, float tTo, float limit, TPiece* pieces,
                       float texels) {
  const float a = std::max(from, 0.0f), b = std::min(to, limit);
  const float perPixel = (tTo - tFrom) / (to - from);  // negative when mirrored
  const auto at = [&](float x) { return tFrom + (x - from) * perPixel; };
  if (texels == 0 || (a == from && b == to)) {
    pieces[0] = {a, b, at(a), at(b)};
    return 1;
  }
  // In texels from here on; `ahead` steps the way the texels run.
  const float ta = at(a) * texels, tb = at(b) * texels, ahead = perPixel > 0 ? 1.0f : -1.0f;
  const auto pixel = [&](float t) { return from + (t / texels - tFrom) / perPixel; };
  int count = 0;
  float t = ta, x = a;
  if (a > from) {  // the texel the edge crosses, unless the edge runs along it
    const float start = ahead > 0 ? std::floor(ta) : std::ceil(ta);
    if (start != ta) {
      const float end = start + ahead;
      const bool last = (ahead > 0 ? end >= tb : end <= tb);
      const float xEnd = last ? b : pixel(end);
      pieces[count++] = {x, xEnd, start / texels, end / texels};
      if (last) return count;
      t = end, x = xEnd;
    }
  }
  float tEnd = tb, xEnd = b;
  TPiece cut{};
  bool cutAtEnd = false;
  if (b < to) {
    const float start = ahead > 0 ? std::floor(tb) : std::ceil(tb);
    if (start != tb) {
      tEnd = start, xEnd = pixel(start);
      cut = {xEnd, b, start / texels, (start + ahead) / texels};
      cutAtEnd = true;
    }
  }
  if (ahead > 0 ? tEnd > t : tEnd < t) pieces[count++] = {x, xEnd, t / texels, tEnd / texels};
  if (cutAtEnd) pieces[count++] = cut;
  return count;
}

TSdlRenderer::TPiece TSdlRenderer::inward(TPiece piece, float texels) {
  // SDL's software renderer truncates texture coordinates times the
  // texture's size to whole texels, the start and the span each: a hair
  // past the start, and the span a hair longer, and the float rounding of
  // the coordinates cannot lose a texel.
  constexpr float HAIR = 1.0f / 64;
  const float start = piece.tFrom * texels, end = piece.tTo * texels;
  const float away = end >= start ? HAIR : -HAIR;
  const float whole = std::round(start);
  const float from = (std::abs(start - whole) < HAIR ? whole : start) + HAIR;
  piece.tFrom = from / texels;
  piece.tTo = (end + away + from - start) / texels;
  return piece;
}

void TSdlRenderer::emit(const TPiece& x, const TPiece& y, SDL_Color tint) {
  vertices_.push_back({{x.from, y.from}, tint, {x.tFrom, y.tFrom}});
  vertices_.push_back({{x.to, y.from}, tint, {x.tTo, y.tFrom}});
  vertices_.push_back({{x.to, y.to}, tint, {x.tTo, y.tTo}});
  vertices_.push_back({{x.from, y.to}, tint, {x.tFrom, y.tTo}});
}

void TSdlRenderer::quad(int kind, float x0, float y0, float x1, float y1, const TCellRect& cell,
                        uint32_t colour) {
  // Shrunk, a mipmapped picture blends neighbouring texels of the copy it
  // samples, as OpenGL does between and within its mipmaps; enlarged, an
  // unfiltered one stays sharp blocks. Frames draw far sprites before near
  // ones, so the two samplings change batch a few times a frame.
  int level = 0;
  bool smooth = (kind & PICTURE_FILTERED) != 0;
  if (kind & PICTURE_MIPMAPPED) {
    const float shrink = texelsPerPixel(cell, x1 - x0, y1 - y0);
    level = levelFor(shrink);
    smooth = smooth || shrink > 1.0f;
  }
  if (kind != kind_ || smooth != smooth_) changeBatch(kind, smooth);
  TAtlasTexture& texture = *atlases_[static_cast<size_t>(kind)];
  // Texture coordinates depend on the texture's size: an atlas grown since
  // the last upload is uploaded before its quads are queued.
  if (texture.uploaded != texture.atlas.version() && renderer_) {
    flush();
    upload(texture, kind);
  }
  put(texture, level, x0, y0, x1, y1, cell, colour);
}

void TSdlRenderer::fill(float x0, float y0, float x1, float y1, uint32_t colour) {
  const int kind = kind_ < 0 ? 0 : kind_;
  if (kind != kind_) changeBatch(kind, (kind & PICTURE_FILTERED) != 0);
  TAtlasTexture& texture = *atlases_[static_cast<size_t>(kind)];
  if (texture.uploaded != texture.atlas.version() && renderer_) {
    flush();
    upload(texture, kind);
  }
  // The middle of the white block is white however it is sampled, so a
  // rectangle joins the batch whichever sampling it has.
  TCellRect inner = texture.atlas.white();
  constexpr int INSET = TAtlas::ALIGN / 4;
  inner.u0 += INSET, inner.v0 += INSET, inner.u1 -= INSET, inner.v1 -= INSET;
  put(texture, 0, x0, y0, x1, y1, inner, colour);
}

void TSdlRenderer::upload(TAtlasTexture& texture, int kind) {
  const TAtlas& atlas = texture.atlas;
  const int w = atlas.width(), h = atlas.height();
  const bool mipmapped = (kind & PICTURE_MIPMAPPED) != 0;
  const int textureW = mipmapped ? w + w / 2 : w;
  if (!texture.texture || texture.textureW != textureW || texture.textureH != h) {
    if (texture.texture) SDL_DestroyTexture(texture.texture);
    texture.texture =
        SDL_CreateTexture(renderer_, TEXTURE_FORMAT, SDL_TEXTUREACCESS_STATIC, textureW, h);
    if (!texture.texture) {
      throw TPlatformError("SDL's renderer cannot make a texture of " + std::to_string(textureW) +
                           " x " + std::to_string(h) + ": " + SDL_GetError());
    }
    texture.textureW = textureW;
    texture.textureH = h;
    texture.smooth = false;
    SDL_SetTextureScaleMode(texture.texture, SDL_ScaleModeNearest);
  }
  const int stride = textureW * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h, 0);
  unpremultiply(atlas.pixels().data(), w, h, pixels.data(), stride);
  texture.left[0] = texture.top[0] = 0;
  texture.perU[0] = 1.0f / static_cast<float>(textureW);
  texture.perV[0] = 1.0f / static_cast<float>(h);
  std::vector<uint8_t> level;
  for (int n = 1; mipmapped && n <= TAtlas::MIP_LEVELS; ++n) {
    // Halved premultiplied, as OpenGL's mipmaps are, so transparent texels
    // leave no dark rim; made straight only for the texture.
    level = TAtlas::halve(n == 1 ? atlas.pixels() : level, w >> (n - 1), h >> (n - 1));
    const int x = w, y = h - (h >> (n - 1));
    unpremultiply(level.data(), w >> n, h >> n, &pixels[static_cast<size_t>(y) * stride + x * 4],
                  stride);
    texture.left[n] = static_cast<float>(x) / static_cast<float>(textureW);
    texture.top[n] = static_cast<float>(y) / static_cast<float>(h);
    texture.perU[n] = texture.perU[0] / static_cast<float>(1 << n);
    texture.perV[n] = texture.perV[0] / static_cast<float>(1 << n);
  }
  SDL_UpdateTexture(texture.texture, nullptr, pixels.data(), stride);
  texture.uploaded = atlas.version();
}

void TSdlRenderer::flush() {
  const int quads = static_cast<int>(vertices_.size() / 4);
  if (quads == 0) return;
  if (!renderer_) {
    vertices_.clear();
    return;
  }
  TAtlasTexture& texture = *atlases_[static_cast<size_t>(kind_)];
  if (texture.uploaded != texture.atlas.version()) upload(texture, kind_);
  toPicture();
  if (texture.smooth != smooth_) {
    // SDL reads the sampling when it draws: what is queued draws first.
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(texture.texture, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    texture.smooth = smooth_;
  }
  SDL_SetTextureBlendMode(texture.texture, alphaBlend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const int batch = std::min(quads, BATCH_QUADS);
  if (static_cast<int>(indices_.size()) < batch * 6) {
    // Each quad is two triangles over its four corners.
    indices_.resize(static_cast<size_t>(batch) * 6);
    for (int q = 0; q < batch; ++q) {
      const int first = q * 4, corners[6] = {0, 1, 2, 0, 2, 3};
      for (int i = 0; i < 6; ++i) indices_[static_cast<size_t>(q) * 6 + i] = first + corners[i];
    }
  }
  for (int first = 0; first < quads; first += BATCH_QUADS) {
    const int count = std::min(quads - first, BATCH_QUADS);
    SDL_RenderGeometry(renderer_, texture.texture, &vertices_[static_cast<size_t>(first) * 4],
                       count * 4, indices_.data(), count * 6);
    ++drawCalls_;
  }
  vertices_.clear();
}

void TSdlRenderer::show(int, int, int x, int y, int w, int h) {
  flush();
  lastFrameDrawCalls_ = drawCalls_;
  drawCalls_ = 0;
  if (!renderer_) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  onPicture_ = false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect to{x, y, w, h};
  SDL_RenderCopy(renderer_, picture_, nullptr, &to);
}

TPixels TSdlRenderer::readPicture() {
  flush();
  TPixels picture;
  if (!renderer_) return picture;
  toPicture();
  picture.width = pictureW_;
  picture.height = pictureH_;
  picture.rgba.resize(static_cast<size_t>(pictureW_) * pictureH_ * 4);
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(),
                       pictureW_ * 4);
  return picture;
}

void TSdlRenderer::drawableSize(int& w, int& h) const {
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) w = h = 0;
}

bool TSdlRenderer::setSwapInterval(int interval) {
  return SDL_RenderSetVSync(renderer_, interval) == 0;
}

void TSdlRenderer::finish() { SDL_RenderFlush(renderer_); }

void TSdlRenderer::present() { SDL_RenderPresent(renderer_); }
