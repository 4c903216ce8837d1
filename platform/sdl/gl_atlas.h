// The atlas: every cell of every picture of one sampling kind packed into
// one texture, so that a frame's sprites reach OpenGL in one draw call
// whatever sheets they come from. This part is plain memory; the renderer
// uploads it (gl_renderer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// Where a cell lies in the atlas, in texels: [u0, u1) x [v0, v1), rows from the top.
struct TCellRect {
  uint16_t u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float w = 0, h = 0;  // the cell's size in pixels
  bool clear = false;  // every texel fully transparent: blended, it draws nothing
};

class TAtlas {
 public:
  // Shrunk copies below the full picture. Each cell sits at the top-left of a
  // slot aligned to 2^MIP_LEVELS texels, with at least that much empty room to
  // its right and below, so no level down to the last mixes two cells and
  // sampling at a cell's edge finds nothing but transparent texels.
  static constexpr int MIP_LEVELS = 5;
  static constexpr int ALIGN = 1 << MIP_LEVELS;

  // The atlas starts START_WIDTH wide (less when maxWidth is) and no taller
  // than its first slots need: every texel is memory to fill and upload, and
  // the title needs few. It grows as cells come, wider before it gets taller
  // than wide, up to maxWidth x maxHeight (texels, multiples of ALIGN);
  // cells placed before keep their texels.
  static constexpr int START_WIDTH = 512;
  static constexpr int MAX_WIDTH = 2048, MAX_HEIGHT = 8192;
  explicit TAtlas(int maxWidth = MAX_WIDTH, int maxHeight = MAX_HEIGHT);

  // Copies one cell of a picture (straight RGBA) into a slot of its own and
  // stores it premultiplied by its alpha. Throws TPlatformError naming `name`
  // when the cell does not fit.
  TCellRect add(const TPixels& picture, int left, int top, int w, int h, const std::string& name);
  // A block of opaque white.
  const TCellRect& white() const { return white_; }
  // One texel in the middle of the white block, every corner on it: what a
  // filled rectangle samples. Whatever its size, the sampling finds white
  // there, never the block's edge, a smaller level or a neighbour.
  const TCellRect& whiteTexel() const { return whiteTexel_; }

  int width() const { return width_; }
  int height() const { return height_; }
  // Lowers the limits (the OpenGL driver's largest texture); not below the size reached.
  void setMaxSize(int maxWidth, int maxHeight);
  // Level 0, premultiplied RGBA, rows from the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Whether some texel is neither fully opaque nor fully transparent.
  bool hasPartialAlpha() const { return partialAlpha_; }
  // Counts the changes, so that the texture knows when to upload again.
  uint32_t version() const { return version_; }

  // The next smaller level: each texel the average of 2 x 2 texels of
  // `level` (w x h, both even). With premultiplied colour a plain average
  // weighs each colour by its alpha, so transparent room leaves no dark rim.
  static std::vector<uint8_t> halve(const std::vector<uint8_t>& level, int w, int h);

 private:
  struct TShelf {
    int y = 0, height = 0, nextX = 0;
  };
  // Top-left corner of a free slot of sw x sh; grows the atlas when needed.
  bool place(int sw, int sh, int& x, int& y);
  TShelf* shelfFor(int sw, int sh);  // the lowest shelf with room, or null
  void widen();                      // twice as wide (at most maxWidth_)
  bool growTo(int height);           // at least this tall, if maxHeight_ allows

  int width_, height_ = 0, maxWidth_, maxHeight_;
  int nextShelfY_ = 0;
  std::vector<TShelf> shelves_;
  std::vector<uint8_t> pixels_;
  uint32_t version_ = 0;
  bool partialAlpha_ = false;
  TCellRect white_, whiteTexel_;
};
