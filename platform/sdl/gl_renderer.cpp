// The drawing backend on OpenGL 2.1: atlas textures, the sprite batch, the
// offscreen picture and its letterboxed presentation.
#include "gl_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform.h"

namespace {

constexpr GLuint AT_POSITION = 0, AT_TEXEL = 1, AT_COLOUR = 2, AT_ORDER = 3, AT_CORNER = 0;
constexpr int MIN_INDEX_QUADS = 4096;
// Quads a picture can give depths to between clears: each is 2^-22 of the
// depth range nearer than the one before it, a step that stays distinct in a
// 24-bit depth buffer. Past this the rest of the picture is drawn the plain way.
constexpr int MAX_DEPTH_QUADS = 1 << 22;

// Texture and colour are premultiplied here, so blending is (1, 1 - src alpha):
// the same as src * a + dst * (1 - a) on straight colours, and right for
// filtered and shrunk texels too. A quad's depth comes from its place in the
// picture: later quads are nearer.
const char* const SPRITE_VERTEX = R"(#version 120
attribute vec2 position;
attribute vec2 texel;
attribute vec4 colour;
attribute float order;
uniform vec2 invAtlas;
uniform vec2 toClip;
uniform float firstQuad;
varying vec2 uv;
varying vec4 tint;
void main() {
  uv = texel * invAtlas;
  tint = vec4(colour.rgb * colour.a, colour.a);
  float depth = 1.0 - (firstQuad + order + 1.0) * (1.0 / 2097152.0);
  gl_Position = vec4(position.x * toClip.x - 1.0, 1.0 - position.y * toClip.y, depth, 1.0);
}
)";

const char* const SPRITE_FRAGMENT = R"(#version 120
uniform sampler2D atlas;
varying vec2 uv;
varying vec4 tint;
void main() {
  gl_FragColor = texture2D(atlas, uv) * tint;
}
)";

// A pass that keeps only the fragments for which `keep` holds.
#define PASS_FRAGMENT(keep)           \
  "#version 120\n"                    \
  "uniform sampler2D atlas;\n"        \
  "varying vec2 uv;\n"                \
  "varying vec4 tint;\n"              \
  "void main() {\n"                   \
  "  vec4 c = texture2D(atlas, uv) * tint;\n" \
  "  if (!(" keep ")) discard;\n"     \
  "  gl_FragColor = c;\n"             \
  "}\n"

// The first pass: only what comes out fully opaque, which blending would
// put down as it is.
const char* const OPAQUE_FRAGMENT = PASS_FRAGMENT("c.a >= 1.0");
// The second pass: the rest, except what adds nothing (alpha 0 is colour 0
// when premultiplied).
const char* const TRANSLUCENT_FRAGMENT = PASS_FRAGMENT("c.a < 1.0 && c.a > 0.0");

const char* const SHOW_VERTEX = R"(#version 120
attribute vec2 corner;
varying vec2 uv;
void main() {
  uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Sharp scaling: inside each picture pixel the colour is flat; only the one
// screen pixel that straddles the border of two picture pixels mixes them,
// so blocks stay sharp and even at any scale.
const char* const SHOW_FRAGMENT = R"(#version 120
uniform sampler2D picture;
uniform vec2 pictureSize;
uniform float sharpness;
varying vec2 uv;
void main() {
  vec2 texel = uv * pictureSize;
  vec2 base = floor(texel);
  vec2 offset = texel - base - 0.5;
  float inner = max(0.5 - 0.5 / sharpness, 0.0);
  vec2 f = (offset - clamp(offset, -inner, inner)) * sharpness + 0.5;
  gl_FragColor = vec4(texture2D(picture, (base + f) / pictureSize).rgb, 1.0);
}
)";

// One texel to one window pixel, sampled nearest: a plain copy of the
// picture shown at its own size (what the sharp scaling gives there), or of
// its enlargement made on the CPU. A texture read and nothing else is a
// shader Mesa's software driver can run as a row copy.
const char* const COPY_FRAGMENT = R"(#version 120
uniform sampler2D picture;
varying vec2 uv;
void main() {
  gl_FragColor = texture2D(picture, uv);
}
)";

GLuint compile(GLenum type, const char* source) {
  GLuint shader = gl.CreateShader(type);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    gl.DeleteShader(shader);
    throw TPlatformError(std::string("the OpenGL driver rejects a shader: ") + log);
  }
  return shader;
}

GLuint link(const char* vertex, const char* fragment,
            std::initializer_list<std::pair<GLuint, const char*>> attributes) {
  GLuint program = gl.CreateProgram();
  GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)};
  for (GLuint shader : shaders) gl.AttachShader(program, shader);
  for (const auto& [at, name] : attributes) gl.BindAttribLocation(program, at, name);
  gl.LinkProgram(program);
  for (GLuint shader : shaders) gl.DeleteShader(shader);
  GLint ok = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    gl.DeleteProgram(program);
    throw TPlatformError(std::string("the OpenGL driver rejects a shader program: ") + log);
  }
  return program;
}

void setSampling(GLenum minFilter, GLenum magFilter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Whether the bound texture's first level keeps 8 bits in each channel.
bool hasEightBitChannels() {
  for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                         GL_TEXTURE_ALPHA_SIZE}) {
    GLint bits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
    if (bits != 8) return false;
  }
  return true;
}

}  // namespace

struct TGlRenderer::TAtlasTexture {
  TAtlas atlas;
  GLuint texture = 0;
  uint32_t uploaded = 0;  // the atlas version in the texture; 0: none
  TTexelMask mask;        // of that version
};

TGlRenderer::TGlRenderer() = default;

TGlRenderer::~TGlRenderer() = default;  // the context goes with the window; close() ran before

TAtlas& TGlRenderer::atlas(int kind) {
  auto& slot = atlases_[static_cast<size_t>(kind) % KINDS];
  if (!slot) {
    slot = std::make_unique<TAtlasTexture>();
    if (open_) fitToDriver(slot->atlas);
  }
  return slot->atlas;
}

void TGlRenderer::fitToDriver(TAtlas& atlas) const {
  atlas.setMaxSize(std::min(TAtlas::MAX_WIDTH, maxTextureSize_),
                   std::min(TAtlas::MAX_HEIGHT, maxTextureSize_));
}

void TGlRenderer::open(int pictureW, int pictureH) {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  if (pictureW <= 0 || pictureH <= 0 || pictureW > maxTextureSize_ ||
      pictureH > maxTextureSize_ || pictureW > viewport[0] || pictureH > viewport[1]) {
    throw TPlatformError("OpenGL cannot draw a picture of " + std::to_string(pictureW) + " x " +
                         std::to_string(pictureH));
  }
  pictureW_ = pictureW;
  pictureH_ = pictureH;
  plainProgram_ = makeSpriteProgram(SPRITE_FRAGMENT);
  opaqueProgram_ = makeSpriteProgram(OPAQUE_FRAGMENT);
  translucentProgram_ = makeSpriteProgram(TRANSLUCENT_FRAGMENT);
  copyShow_ = makeShowProgram(SHOW_VERTEX, COPY_FRAGMENT);
  plainShow_ = makeShowProgram(SHOW_VERTEX, SHOW_FRAGMENT);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  samplesInSteps_ = renderer && std::strstr(renderer, "llvmpipe");

  GLuint quadBuffers[3];
  gl.GenBuffers(3, quadBuffers);  // filled as the frames grow
  indexBuffer_ = quadBuffers[0], listBuffer_ = quadBuffers[1], orderBuffer_ = quadBuffers[2];
  indexQuads_ = 0;
  gl.GenBuffers(1, &vertexBuffer_);
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl.GenBuffers(1, &cornerBuffer_);
  gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

  glGenTextures(1, &pictureTexture_);
  glBindTexture(GL_TEXTURE_2D, pictureTexture_);
  setSampling(GL_LINEAR, GL_LINEAR);
  pictureFilter_ = GL_LINEAR;
  // Asked for unsized and handed bytes in the window's order, so that Mesa
  // keeps the picture as the window keeps its pixels and its software driver
  // copies it to a window of its size a row at a time. Eight bits a channel
  // either way: where a driver would give fewer, it is asked for by size.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pictureW, pictureH, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               nullptr);
  if (!hasEightBitChannels()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pictureW, pictureH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  gl.GenFramebuffers(1, &framebuffer_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pictureTexture_, 0);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    throw TPlatformError("OpenGL cannot draw into an offscreen picture");
  }
  attachDepth();
  frameQuads_ = 0;
  glViewport(0, 0, pictureW, pictureH);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glDisable(GL_CULL_FACE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | (depthReady_ ? GL_DEPTH_BUFFER_BIT : 0));
  for (auto& slot : atlases_) {
    if (slot) fitToDriver(slot->atlas);
  }
  open_ = true;
}

void TGlRenderer::close() {
  if (!open_) return;
  open_ = false;
  queued_ = 0;
  for (auto& slot : atlases_) {
    if (slot && slot->texture) glDeleteTextures(1, &slot->texture);
    if (slot) slot->texture = 0, slot->uploaded = 0;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.DeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &pictureTexture_);
  if (depthTexture_) glDeleteTextures(1, &depthTexture_);
  depthTexture_ = 0;
  if (enlargedTexture_) glDeleteTextures(1, &enlargedTexture_);
  enlargedTexture_ = 0;
  enlarger_ = TSharpEnlarger();  // fitted afresh, with the texture, when next used
  depthReady_ = false;
  GLuint buffers[5] = {vertexBuffer_, indexBuffer_, listBuffer_, orderBuffer_, cornerBuffer_};
  gl.DeleteBuffers(5, buffers);
  gl.UseProgram(0);
  for (const TSpriteProgram* program : {&plainProgram_, &opaqueProgram_, &translucentProgram_}) {
    gl.DeleteProgram(program->id);
  }
  gl.DeleteProgram(copyShow_.id);
  gl.DeleteProgram(plainShow_.id);
}

void TGlRenderer::clear(uint8_t r, uint8_t g, uint8_t b) {
  queued_ = 0;  // everything queued would be covered
  if (!open_) return;
  frameQuads_ = 0;
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | (depthReady_ ? GL_DEPTH_BUFFER_BIT : 0));
}

void TGlRenderer::setAlphaBlend(bool on) {
  if (on == alphaBlend_) return;
  flush();
  alphaBlend_ = on;
}

void TGlRenderer::changeBatch(int kind) {
  if (kind != kind_) {
    flush();
    kind_ = kind;
    atlas(kind);  // a kind seen for the first time gets its atlas
  }
  if (queued_ == capacity_) {
    // Grows once to the largest frame; after that queuing allocates nothing.
    const int capacity = std::max(capacity_ * 2, 4096);
    std::unique_ptr<TVertex[]> vertices(new TVertex[static_cast<size_t>(capacity) * 4]);
    std::copy_n(vertices_.get(), static_cast<size_t>(queued_) * 4, vertices.get());
    vertices_ = std::move(vertices);
    capacity_ = capacity;
  }
}

void TGlRenderer::upload(TAtlasTexture& texture, int kind) {
  const TAtlas& atlas = texture.atlas;
  if (!texture.texture) glGenTextures(1, &texture.texture);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  const bool mipmapped = (kind & PICTURE_MIPMAPPED) != 0;
  const bool filtered = (kind & PICTURE_FILTERED) != 0;
  // Unfiltered pictures stay sharp blocks when enlarged; shrunk ones blend
  // their mipmaps so distant sprites average neighbouring pixels and do not
  // sparkle as they move.
  setSampling(mipmapped ? GL_LINEAR_MIPMAP_LINEAR : (filtered ? GL_LINEAR : GL_NEAREST),
              filtered ? GL_LINEAR : GL_NEAREST);
  const int levels = mipmapped ? TAtlas::MIP_LEVELS : 0;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  int w = atlas.width(), h = atlas.height();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               atlas.pixels().data());
  std::vector<uint8_t> level;
  for (int n = 1; n <= levels; ++n) {
    level = TAtlas::halve(n == 1 ? atlas.pixels() : level, w, h);
    w /= 2;
    h /= 2;
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  texture.mask.build(atlas.pixels(), atlas.width(), atlas.height());
  texture.uploaded = atlas.version();
}

void TGlRenderer::fitIndices(int quads) {
  if (quads <= indexQuads_) return;
  // Grows by doubling, like the queue: a full batch's indices (6 MB) cost
  // start-up time and memory that a title screen of one sprite never uses.
  const auto wanted = static_cast<unsigned>(std::max(quads, MIN_INDEX_QUADS));
  const int count = std::min(BATCH_QUADS, static_cast<int>(std::bit_ceil(wanted)));
  std::vector<GLuint> indices;
  indices.reserve(static_cast<size_t>(count) * 6);
  std::vector<float> order(static_cast<size_t>(count) * 4);
  for (GLuint q = 0; q < static_cast<GLuint>(count); ++q) {
    appendQuadCorners(indices, q);
    for (int i = 0; i < 4; ++i) order[q * 4 + i] = static_cast<float>(q);
  }
  const auto fill = [](GLenum target, GLuint buffer, const auto& values) {
    gl.BindBuffer(target, buffer);
    gl.BufferData(target, static_cast<GLsizeiptr>(values.size() * sizeof values[0]),
                  values.data(), GL_STATIC_DRAW);
  };
  fill(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_, indices);
  fill(GL_ARRAY_BUFFER, orderBuffer_, order);
  indexQuads_ = count;
}

void TGlRenderer::flush() {
  const int quads = queued_;
  queued_ = 0;
  if (quads == 0 || !open_) return;
  TAtlasTexture& texture = *atlases_[static_cast<size_t>(kind_)];
  if (texture.uploaded != texture.atlas.version()) upload(texture, kind_);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  fitIndices(std::min(quads, BATCH_QUADS));
  gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // A fresh store each time: the driver need not wait for the last draw.
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads) * 4 * sizeof(TVertex),
                vertices_.get(), GL_STREAM_DRAW);
  gl.EnableVertexAttribArray(AT_POSITION);
  gl.EnableVertexAttribArray(AT_TEXEL);
  gl.EnableVertexAttribArray(AT_COLOUR);
  gl.EnableVertexAttribArray(AT_ORDER);
  // Blending stays on for the opaque texels too: at alpha 1 it changes no
  // value, but the driver rounds blended and unblended colours apart.
  if (alphaBlend_) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (!plain_ && alphaBlend_ && depthReady_ && quads <= BATCH_QUADS &&
      frameQuads_ + quads <= MAX_DEPTH_QUADS) {
    drawLayered(texture.atlas, quads);
  } else {
    // Past one index buffer's worth, the attributes start further on: the
    // same indices serve every stretch of quads.
    useProgram(plainProgram_, texture.atlas);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    for (int first = 0; first < quads; first += BATCH_QUADS) {
      pointAttributes(first);
      glDrawElements(GL_TRIANGLES, std::min(quads - first, BATCH_QUADS) * 6, GL_UNSIGNED_INT,
                     nullptr);
    }
  }
  drawCalls_ += (quads + BATCH_QUADS - 1) / BATCH_QUADS;
}

void TGlRenderer::drawLayered(const TAtlas& atlas, int quads) {
  // Sharp: enlarged at least 1.5 times on an unfiltered atlas, so each pixel
  // is one texel of the full-size level, however the texture is sampled:
  // those are drawn with the cheapest sampling there is. Only quads at full
  // tint can have opaque texels; and a sharp one at full tint on an atlas of
  // only opaque and clear texels has no others, so it skips the second pass.
  const bool sharpKind = (kind_ & PICTURE_FILTERED) == 0;
  const bool onlyOpaqueOrClear = !atlas.hasPartialAlpha();
  const auto sharp = [sharpKind](const TVertex* v) {
    return sharpKind && std::fabs(v[2].x - v[0].x) >= 1.5f * std::abs(v[2].u - v[0].u) &&
           std::fabs(v[2].y - v[0].y) >= 1.5f * std::abs(v[2].v - v[0].v);
  };
  const auto fullTint = [](const TVertex* v) {
    uint8_t colour[4];
    std::memcpy(colour, &v[0].colour, sizeof colour);
    return colour[3] == 255;
  };
  // Sharp quads at full tint show their atlas texels as they are: those are
  // sorted into squares of the picture, and whatever lies wholly under their
  // opaque texels is left out of both passes. The rest go whole to the
  // passes they can put texels down in.
  enum : uint8_t { OPAQUE_WHOLE = 1, TRANSLUCENT = 2 };
  passes_.resize(static_cast<size_t>(quads));
  tiles_.start(pictureW_, pictureH_);
  const TTexelMask& mask = atlases_[static_cast<size_t>(kind_)]->mask;
  for (int q = quads - 1; q >= 0; --q) {
    const TVertex* v = vertices_.get() + static_cast<size_t>(q) * 4;
    uint8_t& passes = passes_[static_cast<size_t>(q)];
    if (!fullTint(v)) {
      passes = TRANSLUCENT;
    } else if (!sharp(v)) {
      passes = OPAQUE_WHOLE | TRANSLUCENT;
    } else {
      tiles_.addOpaque(q, v, mask);
      passes = onlyOpaqueOrClear ? 0 : TRANSLUCENT;
    }
  }
  mipped_.clear();
  translucent_.clear();
  for (int q = quads - 1; q >= 0; --q) {
    uint8_t& passes = passes_[static_cast<size_t>(q)];
    if (passes != 0 && tiles_.hidden(q, vertices_.get() + static_cast<size_t>(q) * 4)) passes = 0;
    if (passes & OPAQUE_WHOLE) appendQuadCorners(mipped_, static_cast<uint32_t>(q));
  }
  for (int q = 0; q < quads; ++q) {
    if (passes_[static_cast<size_t>(q)] & TRANSLUCENT) {
      appendQuadCorners(translucent_, static_cast<uint32_t>(q));
    }
  }
  tiles_.runs(tiled_, runs_);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  useProgram(opaqueProgram_, atlas);
  pointAttributes(0);
  if (!runs_.empty()) {
    const bool mipmapped = (kind_ & PICTURE_MIPMAPPED) != 0;
    if (mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    drawTiled();
    if (mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  }
  drawList(mipped_);
  glDepthMask(GL_FALSE);
  useProgram(translucentProgram_, atlas);
  pointAttributes(0);
  drawList(translucent_);
  glDepthMask(GL_TRUE);  // so that clearing clears the depths too
  glDisable(GL_DEPTH_TEST);
  frameQuads_ += quads;
}

void TGlRenderer::useProgram(const TSpriteProgram& program, const TAtlas& atlas) {
  gl.UseProgram(program.id);
  gl.Uniform2f(program.invAtlasAt, 1.0f / static_cast<float>(atlas.width()),
               1.0f / static_cast<float>(atlas.height()));
  program_ = &program;
}

void TGlRenderer::pointAttributes(int firstQuad) {
  const size_t base = static_cast<size_t>(firstQuad) * 4 * sizeof(TVertex);
  const auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  gl.Uniform1f(program_->firstQuadAt, static_cast<float>(frameQuads_ + firstQuad));
  gl.BindBuffer(GL_ARRAY_BUFFER, orderBuffer_);
  gl.VertexAttribPointer(AT_ORDER, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  gl.VertexAttribPointer(AT_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                         at(offsetof(TVertex, x)));
  gl.VertexAttribPointer(AT_TEXEL, 2, GL_UNSIGNED_SHORT, GL_FALSE, sizeof(TVertex),
                         at(offsetof(TVertex, u)));
  gl.VertexAttribPointer(AT_COLOUR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TVertex),
                         at(offsetof(TVertex, colour)));
}

void TGlRenderer::drawList(const std::vector<GLuint>& indices) {
  if (indices.empty()) return;
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, listBuffer_);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                indices.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

void TGlRenderer::drawTiled() {
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, listBuffer_);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tiled_.size() * sizeof(GLuint)),
                tiled_.data(), GL_STREAM_DRAW);
  glEnable(GL_SCISSOR_TEST);
  for (const TTileRun& run : runs_) {
    glScissor(run.x, pictureH_ - run.y - run.h, run.w, run.h);  // rows from the bottom
    glDrawElements(GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(run.first) * sizeof(GLuint)));
  }
  glDisable(GL_SCISSOR_TEST);
}

TGlRenderer::TSpriteProgram TGlRenderer::makeSpriteProgram(const char* fragment) const {
  TSpriteProgram program;
  program.id = link(SPRITE_VERTEX, fragment,
                    {{AT_POSITION, "position"}, {AT_TEXEL, "texel"}, {AT_COLOUR, "colour"},
                     {AT_ORDER, "order"}});
  program.invAtlasAt = gl.GetUniformLocation(program.id, "invAtlas");
  program.firstQuadAt = gl.GetUniformLocation(program.id, "firstQuad");
  gl.UseProgram(program.id);
  gl.Uniform1i(gl.GetUniformLocation(program.id, "atlas"), 0);
  gl.Uniform2f(gl.GetUniformLocation(program.id, "toClip"), 2.0f / static_cast<float>(pictureW_),
               2.0f / static_cast<float>(pictureH_));
  return program;
}

void TGlRenderer::attachDepth() {
  glGenTextures(1, &depthTexture_);
  glBindTexture(GL_TEXTURE_2D, depthTexture_);
  setSampling(GL_NEAREST, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, pictureW_, pictureH_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture_, 0);
  depthReady_ = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!depthReady_) {  // drawn the plain way, then
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &depthTexture_);
    depthTexture_ = 0;
  }
}

void TGlRenderer::show(int drawableW, int drawableH, int x, int y, int w, int h) {
  flush();
  lastFrameDrawCalls_ = drawCalls_;
  drawCalls_ = 0;
  if (!open_) return;
  const bool copy = w == pictureW_ && h == pictureH_;
  const bool enlarged = !copy && !plainShowing_ && enlargesOnCpu(w, h);
  if (enlarged) enlargeOnCpu(w, h);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (x > 0 || y > 0 || w < drawableW || h < drawableH) {  // bars to paint black
    glViewport(0, 0, drawableW, drawableH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glViewport(x, drawableH - y - h, w, h);
  glDisable(GL_BLEND);
  const TShowProgram& program = copy || enlarged ? copyShow_ : plainShow_;
  gl.UseProgram(program.id);
  gl.Uniform1f(program.sharpnessAt, static_cast<float>(w) / static_cast<float>(pictureW_));
  if (enlarged) {
    glBindTexture(GL_TEXTURE_2D, enlargedTexture_);  // sampled nearest, a copy
  } else {
    glBindTexture(GL_TEXTURE_2D, pictureTexture_);
    // Nearest for the copy: the driver's row copy takes no other sampling.
    if (const GLenum filter = copy ? GL_NEAREST : GL_LINEAR; filter != pictureFilter_) {
      setSampling(filter, filter);
      pictureFilter_ = filter;
    }
  }
  gl.DisableVertexAttribArray(AT_TEXEL);
  gl.DisableVertexAttribArray(AT_COLOUR);
  gl.DisableVertexAttribArray(AT_ORDER);
  gl.EnableVertexAttribArray(AT_CORNER);
  gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
  gl.VertexAttribPointer(AT_CORNER, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, pictureW_, pictureH_);
}

bool TGlRenderer::enlargesOnCpu(int w, int h) const {
  // TSharpEnlarger gives this driver's own bytes at the sizes it takes (see
  // gl_enlarge.h). For a 1024 x 768 picture the boxes on 1280 x 1024,
  // 1920 x 1080, 2560 x 1440 and 3840 x 2160 screens are of that kind (4:3,
  // widths multiples of 4); on others the general shader draws.
  return samplesInSteps_ && TSharpEnlarger::exact(pictureW_, pictureH_, w, h);
}

void TGlRenderer::enlargeOnCpu(int w, int h) {
  // Reading the picture back waits for the driver to finish drawing it, as
  // sampling it would. Both textures keep the window's byte order, so the
  // read, the upload and the copy to the window are plain row copies.
  const bool resized = enlarger_.fit(pictureW_, pictureH_, w, h);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, pictureW_, pictureH_, GL_BGRA, GL_UNSIGNED_BYTE, enlarger_.picture());
  const uint8_t* enlarged = enlarger_.enlarge();
  if (!enlargedTexture_) glGenTextures(1, &enlargedTexture_);
  glBindTexture(GL_TEXTURE_2D, enlargedTexture_);
  if (resized) {
    setSampling(GL_NEAREST, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, enlarged);
}

TGlRenderer::TShowProgram TGlRenderer::makeShowProgram(const char* vertex,
                                                       const char* fragment) const {
  TShowProgram program;
  program.id = link(vertex, fragment, {{AT_CORNER, "corner"}});
  program.sharpnessAt = gl.GetUniformLocation(program.id, "sharpness");
  gl.UseProgram(program.id);
  gl.Uniform1i(gl.GetUniformLocation(program.id, "picture"), 0);
  const float w = static_cast<float>(pictureW_), h = static_cast<float>(pictureH_);
  gl.Uniform2f(gl.GetUniformLocation(program.id, "pictureSize"), w, h);
  gl.Uniform2f(gl.GetUniformLocation(program.id, "invPictureSize"), 1.0f / w, 1.0f / h);
  return program;
}

TPixels TGlRenderer::readPicture() {
  flush();
  TPixels picture;
  if (!open_) return picture;
  picture.width = pictureW_;
  picture.height = pictureH_;
  picture.rgba.resize(static_cast<size_t>(pictureW_) * pictureH_ * 4);
  std::vector<uint8_t> rows(picture.rgba.size());
  glReadPixels(0, 0, pictureW_, pictureH_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = static_cast<size_t>(pictureW_) * 4;
  for (int y = 0; y < pictureH_; ++y) {
    std::memcpy(&picture.rgba[y * stride], &rows[(pictureH_ - 1 - y) * stride], stride);
  }
  return picture;
}
