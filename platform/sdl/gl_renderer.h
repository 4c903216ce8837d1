// The drawing backend on OpenGL 2.1: sprites and filled rectangles batched
// into one streamed vertex buffer and drawn into an offscreen picture of the
// display's size, which show() puts on the window scaled to fit, with bars.
//
// The picture is every quad blended over the ones before it, in order. With
// alpha blending it is drawn in two passes that give the same pixels: first
// the texels that come out opaque, nearest quad first, each quad a step
// nearer than the one before it in a depth buffer, so a pixel hidden by an
// opaque texel of a later quad is never shaded; then the partly transparent
// texels in order, blended over whatever opaque texel lies under them. Where
// a texel replaces what lies under it, the order does not matter. Quads
// enlarged enough to show whole texels are sampled the cheapest way, and skip
// the second pass when they can have no partly transparent texel; they are
// drawn square by square of the picture, each only where it can show
// (gl_tiles.h), and what lies wholly under them is not drawn at all. The
// plain way stays reachable (setPlainDrawing) so tests can compare the two.
//
// Owned by TSdlPlatform; every call comes from the game's thread while the
// platform's OpenGL context is current.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <SDL_video.h>

#include "gl_atlas.h"
#include "gl_enlarge.h"
#include "gl_functions.h"
#include "gl_tiles.h"
#include "renderer.h"

class TGlRenderer : public TRenderer {
 public:
  // Quads per draw call: a frame of up to this many sprites is one call.
  // The queue itself has no limit; a frame's quads are uploaded at once.
  static constexpr int BATCH_QUADS = 1 << 18;

  TGlRenderer();
  ~TGlRenderer() override;
  TGlRenderer(const TGlRenderer&) = delete;
  TGlRenderer& operator=(const TGlRenderer&) = delete;

  // The atlas of one sampling kind; usable before open() (loads come first
  // in tests), uploaded at the first draw that needs it. No atlas grows past
  // the driver's largest texture once the renderer is open.
  TAtlas& atlas(int kind) override;

  // Makes the OpenGL objects in the current context (OpenGL 2.1 or later,
  // functions loaded). Throws TPlatformError when something is missing.
  void open(int pictureW, int pictureH) override;
  void close() override;  // frees the OpenGL objects; the atlases stay

  void clear(uint8_t r, uint8_t g, uint8_t b) override;  // drops what is queued
  void setAlphaBlend(bool on) override;  // src*a + dst*(1-a), or replace

  // Queues a quad from (x0, y0) to (x1, y1) showing `cell` of atlas `kind`.
  // Corners may come in any order: a negative size mirrors.
  void quad(int kind, float x0, float y0, float x1, float y1, const TCellRect& cell,
            uint32_t colour) override {
    if (kind != kind_ || queued_ == capacity_) changeBatch(kind);
    TVertex* v = vertices_.get() + static_cast<size_t>(queued_) * 4;
    v[0] = {x0, y0, cell.u0, cell.v0, colour};
    v[1] = {x1, y0, cell.u1, cell.v0, colour};
    v[2] = {x1, y1, cell.u1, cell.v1, colour};
    v[3] = {x0, y1, cell.u0, cell.v1, colour};
    ++queued_;
  }
  // A filled rectangle: a quad on one white texel of the current atlas, so
  // its colour is exact at every size and position.
  void fill(float x0, float y0, float x1, float y1, uint32_t colour) override {
    const int kind = kind_ < 0 ? 0 : kind_;
    quad(kind, x0, y0, x1, y1, atlas(kind).whiteTexel(), colour);
  }

  void flush() override;  // draws what is queued
  // Draws the picture into the default framebuffer: black bars, the picture
  // in (x, y, w, h) from the window's top-left corner. The caller swaps.
  void show(int drawableW, int drawableH, int x, int y, int w, int h) override;
  // The picture as drawn so far, rows from the top (flushes first).
  TPixels readPicture() override;

  int drawCallsLastFrame() const override { return lastFrameDrawCalls_; }  // sprite batches

  // The window through its OpenGL context, which must be current.
  void drawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
  bool setSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
  void finish() override { glFinish(); }
  void present() override { SDL_GL_SwapWindow(window_); }

  // true: every quad drawn in order with blending alone, the depth buffer
  // unused; the same picture, for tests to compare with. Takes effect from
  // the next batch on.
  void setPlainDrawing(bool plain) {
    flush();
    plain_ = plain;
  }
  // true: show() always samples through the general sharp scaling shader;
  // the same window pixels, for tests to compare with.
  void setPlainShowing(bool plain) { plainShowing_ = plain; }
  // Whether show() enlarges a picture shown w x h on the CPU and copies it to
  // the window, a cheaper way to the same pixels, rather than running the
  // general shader over the window.
  bool enlargesOnCpu(int w, int h) const;

 private:
  struct TAtlasTexture;
  struct TSpriteProgram {
    GLuint id = 0;
    GLint invAtlasAt = -1, firstQuadAt = -1;
  };
  struct TShowProgram {
    GLuint id = 0;
    GLint sharpnessAt = -1;
  };
  void changeBatch(int kind);  // another atlas, or more room
  void upload(TAtlasTexture& texture, int kind);
  void fitIndices(int quads);  // the index buffers cover at least this many quads
  void fitToDriver(TAtlas& atlas) const;  // the driver's largest texture as its limit
  TSpriteProgram makeSpriteProgram(const char* fragment) const;
  TShowProgram makeShowProgram(const char* vertex, const char* fragment) const;
  void attachDepth();  // the depth buffer, where the driver can draw with one
  void drawLayered(const TAtlas& atlas, int quads);  // the two passes over the queued quads
  void useProgram(const TSpriteProgram& program, const TAtlas& atlas);
  void pointAttributes(int firstQuad);  // the queued quads from this one on
  void drawList(const std::vector<GLuint>& indices);  // a list of the queued quads' corners
  void drawTiled();  // tiled_ in runs_, each under its scissor
  void enlargeOnCpu(int w, int h);  // the picture read back, enlarged into enlargedTexture_

  bool open_ = false;
  int pictureW_ = 0, pictureH_ = 0;
  std::array<std::unique_ptr<TAtlasTexture>, KINDS> atlases_;
  std::unique_ptr<TVertex[]> vertices_;  // four per quad
  int capacity_ = 0;                     // quads
  int queued_ = 0;
  int kind_ = -1;  // atlas of the quads queued, -1 before the first
  bool alphaBlend_ = false;
  bool plain_ = false;
  bool depthReady_ = false;  // the picture has a depth buffer
  int frameQuads_ = 0;       // quads given a depth since the picture was cleared
  int drawCalls_ = 0, lastFrameDrawCalls_ = 0;
  int maxTextureSize_ = 0;
  TSpriteProgram plainProgram_, opaqueProgram_, translucentProgram_;
  const TSpriteProgram* program_ = nullptr;  // in use
  // The two passes' quads as lists of corners: opaque texels of other than
  // sharp quads, nearest first; the rest in order. Kept to allocate once.
  std::vector<GLuint> mipped_, translucent_;
  std::vector<uint8_t> passes_;  // per queued quad: the passes it is drawn whole in
  // The sharp quads' opaque texels, square by square (see gl_tiles.h).
  TTileCover tiles_;
  std::vector<GLuint> tiled_;
  std::vector<TTileRun> runs_;
  TShowProgram copyShow_, plainShow_;
  bool plainShowing_ = false;
  bool samplesInSteps_ = false;  // the driver's sampler is the one enlargesOnCpu() knows
  GLuint vertexBuffer_ = 0, cornerBuffer_ = 0;
  // Indices of the quads in order and each quad's place (its four corners'
  // `order`), shared by every batch; and the passes' lists, streamed.
  GLuint indexBuffer_ = 0, listBuffer_ = 0, orderBuffer_ = 0;
  int indexQuads_ = 0;  // quads the index buffers cover
  GLuint framebuffer_ = 0, pictureTexture_ = 0, depthTexture_ = 0;
  GLenum pictureFilter_ = GL_LINEAR;  // the picture's sampling, as show() last set it
  // Where the picture is enlarged on the CPU, and the texture of the
  // enlarger's size that it is copied to the window from.
  TSharpEnlarger enlarger_;
  GLuint enlargedTexture_ = 0;
};
