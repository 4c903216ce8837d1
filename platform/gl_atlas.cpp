// The atlas: slot packing, premultiplied pixels and shrunk copies.
#include "gl_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform.h"

namespace {

constexpr int GROW_STEP = 256;  // texels of height added at a time, at least

// Rounds up to a multiple of step: roundUp(300, 256) is 512.
int roundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

// The first slot holds an opaque white block, ALIGN texels square with every channel 255; white_
// keeps its rect.
TAtlas::TAtlas(int width, int maxHeight) : width_(width), maxHeight_(maxHeight) {
  TPixels white;
  white.width = white.height = ALIGN;
  white.rgba.assign(static_cast<size_t>(ALIGN) * ALIGN * 4, 255);
  white_ = add(white, 0, 0, ALIGN, ALIGN, "the white block");
}

// Slots go left to right along shelves; a shelf is as tall as the slot that opened it, and slots
// are never freed.
bool TAtlas::place(int sw, int sh, int& x, int& y) {
  if (sw > width_) return false;
  // The lowest shelf that takes the slot, so that slots of one height share shelves.
  TShelf* best = nullptr;
  for (TShelf& shelf : shelves_) {
    if (shelf.height >= sh && shelf.nextX + sw <= width_ &&
        (!best || shelf.height < best->height)) {
      best = &shelf;
    }
  }
  if (!best) {
    if (nextShelfY_ + sh > height_) {
      // Growth at least doubles the height and is capped at maxHeight_: with nextShelfY_ 300, sh
      // 40 and height_ 256, it grows to 512. The new rows are filled with zeros.
      const int wanted = std::max(roundUp(nextShelfY_ + sh, GROW_STEP), height_ * 2);
      const int grown = std::min(wanted, maxHeight_);
      // Even the largest height is too small, so nothing is changed and the caller throws.
      if (nextShelfY_ + sh > grown) return false;
      height_ = grown;
      pixels_.resize(static_cast<size_t>(width_) * height_ * 4, 0);
    }
    shelves_.push_back({nextShelfY_, sh, 0});
    nextShelfY_ += sh;
    best = &shelves_.back();
  }
  x = best->nextX;
  y = best->y;
  best->nextX += sw;
  return true;
}

TCellRect TAtlas::add(const TPixels& picture, int left, int top, int w, int h,
                      const std::string& name) {
  // Each slot is rounded up and padded by one more ALIGN, leaving a gap of at least ALIGN texels
  // to the right and below the cell.
  const int sw = roundUp(w, ALIGN) + ALIGN;
  const int sh = roundUp(h, ALIGN) + ALIGN;
  int x = 0, y = 0;
  if (w <= 0 || h <= 0 || left < 0 || top < 0 || left + w > picture.width ||
      top + h > picture.height || !place(sw, sh, x, y)) {
    throw TPlatformError("cannot fit " + name + " into a texture of " + std::to_string(width_) +
                         " x " + std::to_string(maxHeight_));
  }
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = &picture.rgba[(static_cast<size_t>(top + row) * picture.width + left) * 4];
    uint8_t* to = &pixels_[(static_cast<size_t>(y + row) * width_ + x) * 4];
    for (int col = 0; col < w; ++col, from += 4, to += 4) {
      const unsigned alpha = from[3];
      // Colours are stored premultiplied and rounded: red 200 at alpha 128 becomes (25600 + 127) /
      // 255, which is 100.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>((from[c] * alpha + 127) / 255);
      to[3] = static_cast<uint8_t>(alpha);
    }
  }
  ++version_;
  TCellRect rect;
  rect.u0 = static_cast<uint16_t>(x);
  rect.v0 = static_cast<uint16_t>(y);
  rect.u1 = static_cast<uint16_t>(x + w);
  rect.v1 = static_cast<uint16_t>(y + h);
  rect.w = static_cast<float>(w);
  rect.h = static_cast<float>(h);
  return rect;
}

// Each output texel is the rounded mean of a 2 x 2 block. An odd last row or column is dropped, so
// 5 x 3 becomes 2 x 1.
std::vector<uint8_t> TAtlas::halve(const std::vector<uint8_t>& level, int w, int h) {
  const int hw = w / 2, hh = h / 2;
  std::vector<uint8_t> out(static_cast<size_t>(hw) * hh * 4);
  for (int y = 0; y < hh; ++y) {
    const uint8_t* upper = &level[static_cast<size_t>(2 * y) * w * 4];
    const uint8_t* lower = upper + static_cast<size_t>(w) * 4;
    uint8_t* to = &out[static_cast<size_t>(y) * hw * 4];
    for (int x = 0; x < hw; ++x, upper += 8, lower += 8, to += 4) {
      for (int c = 0; c < 4; ++c) {
        to[c] = static_cast<uint8_t>((upper[c] + upper[c + 4] + lower[c] + lower[c + 4] + 2) / 4);
      }
    }
  }
  return out;
}
