// The picture's sharp enlargement on the CPU: where each window pixel
// samples, and the rows of mixing against a pixel-by-pixel mix. That these
// are the very bytes Mesa's software driver gives is show_test's to check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gl_enlarge.h"

namespace {

using TSteps = std::vector<TSharpEnlarger::TStep>;

std::string describe(const TSteps& steps) {
  std::string text;
  for (const auto& s : steps) {
    text += "{" + std::to_string(s.first) + ", " + std::to_string(s.weight) + "} ";
  }
  return text;
}

TEST(SharpEnlarger, EachWindowPixelMixesAcrossTheBorderItStraddlesInProportion) {
  struct TCase {
    int picture, window;
    TSteps steps;  // worked out by hand from the pixels' extents
  };
  const TCase cases[] = {
      // The middle pixel lies half on each side of the border.
      {2, 3, {{0, 0}, {0, 128}, {1, 0}}},
      // Window pixel 1 covers picture 0.8 to 1.6: three quarters past the
      // border; pixel 2, 1.6 to 2.4: half; pixel 3, 2.4 to 3.2: a quarter.
      {4, 5, {{0, 0}, {0, 192}, {1, 128}, {2, 64}, {3, 0}}},
      // Twice: every pixel lies wholly inside one picture pixel.
      {2, 4, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}},
  };
  for (const TCase& c : cases) {
    const TSteps steps = TSharpEnlarger::axis(c.picture, c.window);
    EXPECT_EQ(describe(steps), describe(c.steps)) << c.picture << " to " << c.window;
  }
}

TEST(SharpEnlarger, WhichSizesItGivesExactly) {
  struct TCase {
    int p, q, w, h;
    bool exact;
  };
  const TCase cases[] = {
      {1024, 768, 1440, 1080, true},  {1024, 768, 4096, 3072, true},
      {1024, 768, 1024, 768, false},  // the picture's own size: a copy
      {1024, 768, 4100, 3075, false},  // past four times
      {1024, 768, 1366, 1024, false},  // 256 w not a multiple of p
      {1024, 768, 1440, 1081, false},  // not alike on both axes
      {1024, 768, 800, 600, false},    // shrunk
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TSharpEnlarger::exact(c.p, c.q, c.w, c.h), c.exact)
        << c.p << " x " << c.q << " to " << c.w << " x " << c.h;
  }
}

// Each channel: across on the picture's lower and upper row, then down.
std::vector<uint8_t> mixedPixel(const std::vector<uint8_t>& picture, int p, int q,
                                TSharpEnlarger::TStep x, TSharpEnlarger::TStep y) {
  const auto at = [&](int px, int py, int k) {
    return int{picture[(static_cast<size_t>(std::min(py, q - 1)) * p + std::min(px, p - 1)) * 4 + k]};
  };
  const auto mix = [](int a, int b, int weight) { return a + ((weight * (b - a) + 128) >> 8); };
  std::vector<uint8_t> pixel(4, 255);
  for (int k = 0; k < 3; ++k) {
    const int lower = mix(at(x.first, y.first, k), at(x.first + 1, y.first, k), x.weight);
    const int upper = mix(at(x.first, y.first + 1, k), at(x.first + 1, y.first + 1, k), x.weight);
    pixel[k] = static_cast<uint8_t>(mix(lower, upper, y.weight));
  }
  return pixel;
}

TEST(SharpEnlarger, RowsOfMixingGiveEachPixelItsOwnMix) {
  struct TCase {
    int p, q, w, h;
  };
  // 1440 wide: whole groups of four pixels; 150: two left over at each row's end.
  const TCase cases[] = {{1024, 768, 1440, 1080}, {100, 60, 150, 90}, {100, 60, 400, 240}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.p) + " x " + std::to_string(c.q) + " to " + std::to_string(c.w) +
                 " x " + std::to_string(c.h));
    ASSERT_TRUE(TSharpEnlarger::exact(c.p, c.q, c.w, c.h));
    std::mt19937 random(20261215);
    std::vector<uint8_t> picture(static_cast<size_t>(c.p) * c.q * 4);
    for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
    TSharpEnlarger enlarger;
    enlarger.fit(c.p, c.q, c.w, c.h);
    std::copy(picture.begin(), picture.end(), enlarger.picture());
    const uint8_t* out = enlarger.enlarge();
    const TSteps across = TSharpEnlarger::axis(c.p, c.w), down = TSharpEnlarger::axis(c.q, c.h);
    int differ = 0;
    for (int r = 0; r < c.h; r += r < 8 || r > c.h - 8 ? 1 : 7) {  // the edges, then a sample
      for (int col = 0; col < c.w; ++col) {
        const std::vector<uint8_t> want = mixedPixel(picture, c.p, c.q, across[col], down[r]);
        const uint8_t* got = &out[(static_cast<size_t>(r) * c.w + col) * 4];
        if (std::equal(want.begin(), want.end(), got)) continue;
        if (++differ <= 3) {
          ADD_FAILURE() << "pixel (" << col << ", " << r << "): " << int{got[0]} << " " << int{got[1]}
                        << " " << int{got[2]} << " " << int{got[3]} << ", want " << int{want[0]} << " "
                        << int{want[1]} << " " << int{want[2]} << " " << int{want[3]};
        }
      }
    }
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
