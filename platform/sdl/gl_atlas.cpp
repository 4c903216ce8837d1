// The atlas: slot packing, premultiplied pixels and shrunk copies.
#include "gl_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform.h"

namespace {

constexpr int GROW_STEP = 256;  // texels of height added at a time, at least

// For a non-negative value this rounds up to a multiple of step: roundUp(40, 32) is 64, and 64
// stays 64.
int roundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

// The white block is the first thing added, so it lands at (0, 0). With ALIGN at 32 its slot is 64
// x 64, and that first shelf makes growTo set the height to 256. The white texel collapses both
// corners to the block's centre, texel 16 on each axis.
TAtlas::TAtlas(int maxWidth, int maxHeight)
    : width_(std::min(START_WIDTH, maxWidth)), maxWidth_(maxWidth), maxHeight_(maxHeight) {
  TPixels white;
  white.width = white.height = ALIGN;
  white.rgba.assign(static_cast<size_t>(ALIGN) * ALIGN * 4, 255);
  white_ = add(white, 0, 0, ALIGN, ALIGN, "the white block");
  whiteTexel_ = white_;
  whiteTexel_.u0 = whiteTexel_.u1 = static_cast<uint16_t>(white_.u0 + ALIGN / 2);
  whiteTexel_.v0 = whiteTexel_.v1 = static_cast<uint16_t>(white_.v0 + ALIGN / 2);
}

void TAtlas::setMaxSize(int maxWidth, int maxHeight) {
  // The new limits are never set below the size already reached, so cells already placed stay
  // inside them.
  maxWidth_ = std::max(width_, maxWidth);
  maxHeight_ = std::max(height_, maxHeight);
}

TAtlas::TShelf* TAtlas::shelfFor(int sw, int sh) {
  // The lowest shelf that takes the slot, so that slots of one height share shelves.
  TShelf* best = nullptr;
  // A shelf qualifies when it is tall enough and has room to its right. Among shelves of equal
  // height, the first one found is kept.
  for (TShelf& shelf : shelves_) {
    if (shelf.height >= sh && shelf.nextX + sw <= width_ &&
        (!best || shelf.height < best->height)) {
      best = &shelf;
    }
  }
  return best;
}

void TAtlas::widen() {
  // Each old row is copied to the start of its wider row, and the new right part stays zero, which
  // is transparent. Placed cells keep their texel coordinates, and every shelf gains room up to
  // the new width.
  const int wider = std::min(width_ * 2, maxWidth_);
  std::vector<uint8_t> pixels(static_cast<size_t>(wider) * height_ * 4, 0);
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    std::copy_n(&pixels_[y * row], row, &pixels[static_cast<size_t>(y) * wider * 4]);
  }
  pixels_ = std::move(pixels);
  width_ = wider;
}

bool TAtlas::growTo(int height) {
  // The height at least doubles and is rounded to 256. Growing from 256 to hold 320 gives max(512,
  // 512) = 512. The result is capped at maxHeight_, and the call fails if even the cap is too
  // short.
  const int wanted = std::max(roundUp(height, GROW_STEP), height_ * 2);
  const int grown = std::min(wanted, maxHeight_);
  if (height > grown) return false;
  height_ = grown;
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4, 0);
  return true;
}

bool TAtlas::place(int sw, int sh, int& x, int& y) {
  if (sw > maxWidth_) return false;
  TShelf* best = shelfFor(sw, sh);
  // Wider first while a new shelf would make the atlas taller than wide:
  // the shelves already there get room to their right.
  while (!best && width_ < maxWidth_ && (sw > width_ || nextShelfY_ + sh > width_)) {
    widen();
    best = shelfFor(sw, sh);
  }
  if (!best) {
    if (nextShelfY_ + sh > height_ && !growTo(nextShelfY_ + sh)) return false;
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
  // Each slot is the cell rounded up to ALIGN plus ALIGN of empty room. A 40 x 20 cell takes a 96
  // x 64 slot.
  const int sw = roundUp(w, ALIGN) + ALIGN;
  const int sh = roundUp(h, ALIGN) + ALIGN;
  int x = 0, y = 0;
  // Short-circuit evaluation means place runs only after the rectangle is checked. A bad rectangle
  // throws without using any atlas space.
  if (w <= 0 || h <= 0 || left < 0 || top < 0 || left + w > picture.width ||
      top + h > picture.height || !place(sw, sh, x, y)) {
    throw TPlatformError("cannot fit " + name + " into a texture of " +
                         std::to_string(maxWidth_) + " x " + std::to_string(maxHeight_));
  }
  TCellRect rect;
  bool seen = false;
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = &picture.rgba[(static_cast<size_t>(top + row) * picture.width + left) * 4];
    uint8_t* to = &pixels_[(static_cast<size_t>(y + row) * width_ + x) * 4];
    for (int col = 0; col < w; ++col, from += 4, to += 4) {
      const unsigned alpha = from[3];
      // Each colour channel is premultiplied and rounded to the nearest value. Red 200 at alpha
      // 128 gives (25600 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>((from[c] * alpha + 127) / 255);
      to[3] = static_cast<uint8_t>(alpha);
      partialAlpha_ = partialAlpha_ || (alpha > 0 && alpha < 255);
      seen = seen || alpha > 0;
    }
  }
  rect.clear = !seen;
  // The version counts every add, including cells that came out clear.
  ++version_;
  rect.u0 = static_cast<uint16_t>(x);
  rect.v0 = static_cast<uint16_t>(y);
  rect.u1 = static_cast<uint16_t>(x + w);
  rect.v1 = static_cast<uint16_t>(y + h);
  rect.w = static_cast<float>(w);
  rect.h = static_cast<float>(h);
  return rect;
}

std::vector<uint8_t> TAtlas::halve(const std::vector<uint8_t>& level, int w, int h) {
  // With an odd width or height, the last column or row is dropped by the integer division. The +2
  // makes the average of four texels round to the nearest value.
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
