// The drawing backend's interface: sprites and filled rectangles from atlases
// into an offscreen picture of the display's size, which show() puts on the
// window scaled to fit, with bars. Two backends: OpenGL 2.1 (gl_renderer.h),
// and SDL's own renderer (sdl_renderer.h) where OpenGL 2.1 cannot be had.
//
// Owned by TSdlPlatform; every call comes from the game's thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "gl_atlas.h"
#include "picture.h"

struct SDL_Window;

// Packs a drawing colour and alpha (bytes) for quad() and fill(): r, g, b, a
// bytes in memory order; straight (not premultiplied).
inline uint32_t packColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t packed;
  std::memcpy(&packed, bytes, sizeof packed);
  return packed;
}

class TRenderer {
 public:
  // Sampling kinds, one atlas each: the picture flags' two bits
  // (PICTURE_MIPMAPPED 1, PICTURE_FILTERED 2) as an index.
  static constexpr int KINDS = 4;

  virtual ~TRenderer() = default;

  // The atlas of one sampling kind; usable before open() (loads come first
  // in tests), uploaded at the first draw that needs it. No atlas grows past
  // the backend's largest texture once the renderer is open.
  virtual TAtlas& atlas(int kind) = 0;

  // Makes the backend's objects for a picture of pictureW x pictureH. Throws
  // TPlatformError when something is missing.
  virtual void open(int pictureW, int pictureH) = 0;
  virtual void close() = 0;  // frees the backend's objects; the atlases stay

  virtual void clear(uint8_t r, uint8_t g, uint8_t b) = 0;  // drops what is queued
  virtual void setAlphaBlend(bool on) = 0;                   // src*a + dst*(1-a), or replace

  // Queues a quad from (x0, y0) to (x1, y1) showing `cell` of atlas `kind`.
  // Corners may come in any order: a negative size mirrors.
  virtual void quad(int kind, float x0, float y0, float x1, float y1, const TCellRect& cell,
                    uint32_t colour) = 0;
  // A filled rectangle: a quad over the white block of the current atlas.
  virtual void fill(float x0, float y0, float x1, float y1, uint32_t colour) = 0;

  virtual void flush() = 0;  // draws what is queued
  // Puts the picture on the window: black bars, the picture in (x, y, w, h)
  // from the window's top-left corner, all in drawable pixels. The caller
  // presents (TSdlPlatform swaps or presents after it).
  virtual void show(int drawableW, int drawableH, int x, int y, int w, int h) = 0;
  // The picture as drawn so far, rows from the top (flushes first).
  virtual TPixels readPicture() = 0;

  virtual int drawCallsLastFrame() const = 0;  // sprite batches

  // The window drawn into; set before open(), it outlives open() ... close().
  void setWindow(SDL_Window* window) { window_ = window; }
  // The window's side of a frame, for TSdlPlatform's presenting and pacing:
  // its size in drawable pixels (0 x 0 when unknown), waiting for the
  // display's refresh or not (false: refused), drawing to the end, and
  // putting the frame on the window.
  virtual void drawableSize(int& w, int& h) const = 0;
  virtual bool setSwapInterval(int interval) = 0;
  virtual void finish() = 0;
  virtual void present() = 0;

 protected:
  SDL_Window* window_ = nullptr;
};
