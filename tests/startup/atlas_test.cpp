// The atlas: small while only the title is in it, and as it grows every cell
// keeps its texels, no two slots overlap, and the limits still hold cells as
// wide as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/display_fixture.h"
#include "gl_atlas.h"
#include "platform.h"

namespace {

// A picture whose every pixel differs from its neighbours and from other
// pictures' (seed), alpha included.
TPixels pattern(int w, int h, int seed) {
  const auto colour = [seed](int x, int y) {
    return TRgb{(x * 7 + seed) % 256, (y * 13 + seed * 3) % 256, (x + y + seed * 5) % 256};
  };
  const auto alpha = [seed](int x, int y) { return 128 + (x * 3 + y * 5 + seed) % 128; };
  return makePixels(w, h, colour, alpha);
}

struct TPlaced {
  std::string name;
  TPixels picture;
  TCellRect rect;
};

// The texels of a cell that differ from its picture, premultiplied; the first one told.
int wrongTexels(const TAtlas& atlas, const TPlaced& cell, std::string& first) {
  int wrong = 0;
  for (int y = 0; y < cell.picture.height; ++y) {
    for (int x = 0; x < cell.picture.width; ++x) {
      const TPixels& picture = cell.picture;
      const uint8_t* from = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
      const uint8_t* at = &atlas.pixels()[(static_cast<size_t>(cell.rect.v0 + y) * atlas.width() +
                                           cell.rect.u0 + x) * 4];
      for (int c = 0; c < 4; ++c) {
        const int expected = c == 3 ? from[3] : (from[c] * from[3] + 127) / 255;
        if (at[c] == expected) continue;
        if (wrong++ == 0) {
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                  std::to_string(c) + ": expected " + std::to_string(expected) + ", got " +
                  std::to_string(at[c]);
        }
      }
    }
  }
  return wrong;
}

TEST(Atlas, TitleAloneNeedsAQuarterOfTheFullWidth) {
  TAtlas atlas;
  atlas.add(pattern(256, 192, 1), 0, 0, 256, 192, "title");
  EXPECT_EQ(atlas.width(), 512) << "the white block and a 256 x 192 title";
  EXPECT_EQ(atlas.height(), 512) << "the white block and a 256 x 192 title";
}

TEST(Atlas, GrowingKeepsEveryCellAndNoSlotsOverlap) {
  TAtlas atlas;
  // As the game loads: the title, then sheets of small cells, many trees, and
  // two pictures wider than the atlas starts; the atlas widens and grows tall.
  struct TLoad {
    int w, h, count;
  };
  const std::vector<TLoad> loads = {{256, 192, 1}, {4, 3, 7},   {9, 18, 32}, {46, 62, 112},
                                    {1000, 40, 1}, {11, 8, 8},  {21, 12, 10}, {1900, 300, 1},
                                    {200, 500, 6}};
  std::vector<TPlaced> cells;
  for (const TLoad& load : loads) {
    for (int i = 0; i < load.count; ++i) {
      const int seed = static_cast<int>(cells.size());
      TPlaced cell{std::to_string(load.w) + "x" + std::to_string(load.h) + " #" + std::to_string(i),
                   pattern(load.w, load.h, seed), {}};
      cell.rect = atlas.add(cell.picture, 0, 0, load.w, load.h, cell.name);
      cells.push_back(std::move(cell));
    }
  }
  EXPECT_EQ(atlas.width(), 2048) << "widened to the full width for a 1900-wide picture";
  EXPECT_LE(atlas.height(), 8192);
  EXPECT_EQ(atlas.pixels().size(), static_cast<size_t>(atlas.width()) * atlas.height() * 4);
  for (const TPlaced& cell : cells) {
    std::string first;
    EXPECT_EQ(wrongTexels(atlas, cell, first), 0)
        << cell.name << " at (" << cell.rect.u0 << ", " << cell.rect.v0 << "), first: " << first;
    EXPECT_EQ(cell.rect.u1 - cell.rect.u0, cell.picture.width) << cell.name;
    EXPECT_EQ(cell.rect.v1 - cell.rect.v0, cell.picture.height) << cell.name;
  }
  // Slots are a cell plus at least ALIGN of empty room right and below.
  const auto slotsMeet = [](const TCellRect& a, const TCellRect& b) {
    return a.u0 < b.u1 + TAtlas::ALIGN && b.u0 < a.u1 + TAtlas::ALIGN &&
           a.v0 < b.v1 + TAtlas::ALIGN && b.v0 < a.v1 + TAtlas::ALIGN;
  };
  cells.push_back({"the white block", {}, atlas.white()});
  int meetings = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    for (size_t j = i + 1; j < cells.size(); ++j) {
      if (slotsMeet(cells[i].rect, cells[j].rect) && meetings++ < 3) {
        ADD_FAILURE() << cells[i].name << " at (" << cells[i].rect.u0 << ", " << cells[i].rect.v0
                      << ") and " << cells[j].name << " at (" << cells[j].rect.u0 << ", "
                      << cells[j].rect.v0 << ") leave less than " << TAtlas::ALIGN
                      << " texels between them";
      }
    }
  }
}

TEST(Atlas, CellBeyondTheLimitsIsRefusedByName) {
  struct TCase {
    int maxW, maxH, w, h;
  };
  for (const TCase& c : {TCase{2048, 8192, 2048, 10}, TCase{2048, 8192, 10, 8192},
                         TCase{1024, 1024, 1000, 10}, TCase{1024, 1024, 10, 1000}}) {
    TAtlas atlas(2048, 8192);
    atlas.setMaxSize(c.maxW, c.maxH);
    const std::string name = "big " + std::to_string(c.w) + "x" + std::to_string(c.h);
    std::string error;
    try {
      atlas.add(pattern(c.w, c.h, 0), 0, 0, c.w, c.h, name);
    } catch (const TPlatformError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(name), std::string::npos)
        << name << " in at most " << c.maxW << " x " << c.maxH << ": got \"" << error << "\"";
  }
}

}  // namespace
