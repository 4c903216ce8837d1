// A picture that is hard to scale: random colours in blocks of 1 to 4
// pixels, so that most borders mix two different colours and some blocks are
// wide enough for whole window pixels, with black and white single-pixel
// lines across for the hardest edges. Opaque; the same for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "picture.h"

inline TPixels busyPicture(int w, int h, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> blocks(static_cast<size_t>(w) * h);
  for (uint32_t& block : blocks) block = random();
  TPixels p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int size = 1 + (x / 64 + y / 48) % 4;
      uint32_t colour = blocks[static_cast<size_t>(y / size * size) * w + x / size * size];
      if (x % 97 == 0 || y % 89 == 0) colour = (x + y) % 2 ? 0xffffffff : 0;
      uint8_t* at = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) at[c] = static_cast<uint8_t>(colour >> (8 * c));
      at[3] = 255;
    }
  }
  return p;
}
