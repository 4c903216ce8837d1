// The drawing backend on OpenGL 2.1: sprites and filled rectangles batched
// into one streamed vertex buffer and drawn into an offscreen picture of the
// display's size, which show() puts on the window scaled to fit, with bars.
//
// Owned by TSdlPlatform; every call comes from the game's thread while the
// platform's OpenGL context is current.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gl_atlas.h"
#include "gl_functions.h"
#include "renderer.h"

// One corner of a queued quad: 16 bytes.
struct TVertex {
  float x, y;        // picture pixels from the top-left corner
  uint16_t u, v;     // atlas texels
  uint32_t colour;   // r, g, b, a bytes in memory order; straight (not premultiplied)
};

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
  // A filled rectangle: a quad over the white block of the current atlas.
  void fill(float x0, float y0, float x1, float y1, uint32_t colour) override {
    const int kind = kind_ < 0 ? 0 : kind_;
    quad(kind, x0, y0, x1, y1, atlas(kind).white(), colour);
  }

  void flush() override;  // draws what is queued
  // Draws the picture into the default framebuffer: black bars, the picture
  // in (x, y, w, h) from the window's top-left corner. The caller swaps.
  void show(int drawableW, int drawableH, int x, int y, int w, int h) override;
  // The picture as drawn so far, rows from the top (flushes first).
  TPixels readPicture() override;

  int drawCallsLastFrame() const override { return lastFrameDrawCalls_; }  // sprite batches

 private:
  struct TAtlasTexture;
  void changeBatch(int kind);  // another atlas, or more room
  void upload(TAtlasTexture& texture, int kind);
  void fitIndices(int quads);  // the index buffer covers at least this many quads
  void fitToDriver(TAtlas& atlas) const;  // the driver's largest texture as its limit

  bool open_ = false;
  int pictureW_ = 0, pictureH_ = 0;
  std::array<std::unique_ptr<TAtlasTexture>, KINDS> atlases_;
  std::unique_ptr<TVertex[]> vertices_;  // four per quad
  int capacity_ = 0;                     // quads
  int queued_ = 0;
  int kind_ = -1;  // atlas of the quads queued, -1 before the first
  bool alphaBlend_ = false;
  int drawCalls_ = 0, lastFrameDrawCalls_ = 0;
  int maxTextureSize_ = 0;
  GLuint spriteProgram_ = 0, showProgram_ = 0;
  GLint invAtlasAt_ = -1, toClipAt_ = -1, pictureSizeAt_ = -1, sharpnessAt_ = -1;
  GLuint vertexBuffer_ = 0, indexBuffer_ = 0, cornerBuffer_ = 0;
  int indexQuads_ = 0;  // quads the index buffer covers
  GLuint framebuffer_ = 0, pictureTexture_ = 0;
};
