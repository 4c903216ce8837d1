// The embedded pictures, read through the game's own loader: their format and
// grids, and the pixels the game's logic and its players rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "embedded.h"
#include "picture.h"

namespace {

struct TColour {
  int r = 0, g = 0, b = 0;
  bool operator==(const TColour&) const = default;
  auto operator<=>(const TColour&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TColour& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr TColour WHITE{255, 255, 255};
constexpr TColour BLACK{0, 0, 0};
constexpr TColour BROWN{118, 62, 55};
constexpr TColour BEE_YELLOW{235, 232, 64};

// A decoded picture with its grid cut as the load table cuts it.
struct TSheet {
  TPixels px;
  TImage grid;

  TColour colour(int x, int y) const {
    const uint8_t* p = &px.rgba[(static_cast<size_t>(y) * px.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  int alpha(int x, int y) const {
    return px.rgba[(static_cast<size_t>(y) * px.width + x) * 4 + 3];
  }
  // Pixel (x, y) of a cell, in the cell's own coordinates.
  TColour colour(int cell, int x, int y) const {
    return colour(grid.cellLeft(cell) + x, grid.cellTop(cell) + y);
  }
  bool opaque(int cell, int x, int y) const {
    return alpha(grid.cellLeft(cell) + x, grid.cellTop(cell) + y) == 255;
  }
};

TSheet load(const char* file, int cellW = 0, int cellH = 0, int cells = 1) {
  TSheet s;
  s.px = decodePng(embeddedAsset(file), file);
  s.grid.name = file;
  cutSheet(s.grid, s.px.width, s.px.height, cellW, cellH, 0, cells);
  return s;
}

// Smallest rectangle around the opaque pixels of a cell (or, with `only`,
// around the opaque pixels of that colour). empty when there are none.
struct TBox {
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  bool empty() const { return right < 0; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  bool operator==(const TBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TBox& b) {
  if (b.empty()) return out << "nothing";
  return out << "columns " << b.left << "-" << b.right << ", rows " << b.top << "-" << b.bottom;
}

TBox box(int left, int right, int top, int bottom) { return {left, right, top, bottom}; }

TBox opaqueBox(const TSheet& s, int cell) {
  TBox b;
  for (int y = 0; y < s.grid.cellH; ++y) {
    for (int x = 0; x < s.grid.cellW; ++x) {
      if (s.opaque(cell, x, y)) b.add(x, y);
    }
  }
  return b;
}

// The colours of a cell's opaque pixels, with how often each occurs.
std::map<TColour, int> opaqueColours(const TSheet& s, int cell) {
  std::map<TColour, int> out;
  for (int y = 0; y < s.grid.cellH; ++y) {
    for (int x = 0; x < s.grid.cellW; ++x) {
      if (s.opaque(cell, x, y)) ++out[s.colour(cell, x, y)];
    }
  }
  return out;
}

// The alpha pattern of a cell, one string a row: '#' opaque, '.' clear.
std::string mask(const TSheet& s, int cell) {
  std::string out;
  for (int y = 0; y < s.grid.cellH; ++y) {
    for (int x = 0; x < s.grid.cellW; ++x) out += s.opaque(cell, x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Compares a cell with a map of characters; '.' is a transparent pixel over
// white, every other character an opaque pixel of its colour.
void expectCell(const TSheet& s, int cell, const std::vector<std::string>& rows,
                const std::map<char, TColour>& inks) {
  ASSERT_EQ(static_cast<int>(rows.size()), s.grid.cellH);
  for (int y = 0; y < s.grid.cellH; ++y) {
    for (int x = 0; x < s.grid.cellW; ++x) {
      char c = rows[y][x];
      TColour want = c == '.' ? WHITE : inks.at(c);
      EXPECT_EQ(s.alpha(s.grid.cellLeft(cell) + x, s.grid.cellTop(cell) + y), c == '.' ? 0 : 255)
          << s.grid.name << " cell " << cell << " pixel (" << x << ", " << y << ") '" << c << "'";
      EXPECT_EQ(s.colour(cell, x, y), want)
          << s.grid.name << " cell " << cell << " pixel (" << x << ", " << y << ") '" << c << "'";
    }
  }
}

uint32_t bigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

TEST(PictureFiles, FormatSizeAndGridOfEachFile) {
  struct TCase {
    const char* file;
    int width, height, colourType;
    int cellW, cellH, cells;  // the load table's grid; 0 x 0: one cell
  };
  const TCase cases[] = {
      {"title.png", 256, 192, 2, 0, 0, 1},     {"bee.png", 28, 3, 6, 4, 3, 7},
      {"bee2.png", 16, 12, 6, 0, 0, 1},        {"cloud.png", 72, 24, 6, 18, 24, 4},
      {"seed.png", 1, 1, 2, 0, 0, 1},          {"flower01.png", 72, 18, 6, 9, 18, 8},
      {"flower02.png", 72, 18, 6, 9, 18, 8},   {"flower03.png", 72, 18, 6, 9, 18, 8},
      {"flower04.png", 72, 18, 6, 9, 18, 8},   {"tree2.png", 644, 496, 6, 46, 62, 112},
      {"grass.png", 88, 8, 6, 11, 8, 8},       {"bush.png", 210, 12, 6, 21, 12, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::span<const uint8_t> bytes = embeddedAsset(c.file);
    ASSERT_GT(bytes.size(), 33u);
    // IHDR comes first: size, 8 bits per channel, colour type, no interlace.
    EXPECT_EQ(bigEndian(&bytes[16]), static_cast<uint32_t>(c.width));
    EXPECT_EQ(bigEndian(&bytes[20]), static_cast<uint32_t>(c.height));
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], c.colourType) << "colour type";
    EXPECT_EQ(bytes[28], 0) << "interlace";
    // Nothing but pixels: no gamma, colour profile, text or time chunks.
    std::vector<std::string> chunks;
    for (size_t at = 8; at + 8 <= bytes.size();) {
      chunks.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
      at += 12 + bigEndian(&bytes[at]);
    }
    std::set<std::string> kinds(chunks.begin(), chunks.end());
    EXPECT_EQ(kinds, (std::set<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(chunks.back(), "IEND");

    TSheet s = load(c.file, c.cellW, c.cellH, c.cells);
    EXPECT_EQ(s.px.width, c.width);
    EXPECT_EQ(s.px.height, c.height);
    // The grid is exact: no leftover pixels, no cells beyond the count.
    EXPECT_EQ(s.grid.cellsPerRow * s.grid.cellW, c.width);
    EXPECT_EQ(s.grid.cellsPerRow * (c.height / s.grid.cellH), c.cells);
    EXPECT_EQ(c.height % s.grid.cellH, 0);
    int partial = 0;
    for (size_t i = 3; i < s.px.rgba.size(); i += 4) {
      partial += s.px.rgba[i] != 0 && s.px.rgba[i] != 255;
    }
    EXPECT_EQ(partial, 0) << "pixels neither opaque nor transparent";
  }
}

TEST(PictureFiles, BeesAndQueenPixelByPixelFacingLeft) {
  const std::map<char, TColour> inks = {{'w', WHITE}, {'k', BLACK}, {'y', BEE_YELLOW}};
  const TColour bodies[7] = {{235, 232, 64}, {115, 235, 64}, {113, 52, 246}, {235, 64, 217},
                             {255, 113, 26}, {255, 44, 68},  {64, 67, 235}};
  TSheet bee = load("bee.png", 4, 3, 7);
  for (int cell = 0; cell < 7; ++cell) {
    std::map<char, TColour> withBody = inks;
    withBody['b'] = bodies[cell];
    expectCell(bee, cell, {".w..", "kbkb", ".bkb"}, withBody);
  }
  TSheet queen = load("bee2.png");
  expectCell(queen, 0,
             {"....wwww........", "....wwww........", "....wwww........", "....wwww........",
              "kkkkyykkyykkyykk", "kkkkyykkyykkyykk", "kkkkyykkyykkyykk", "kkkkyykkyykkyykk",
              "....yykkyykkyykk", "....yykkyykkyykk", "....yykkyykkyykk", "....yykkyykkyykk"},
             inks);
  TSheet seed = load("seed.png");
  EXPECT_EQ(seed.colour(0, 0), WHITE);
  EXPECT_EQ(seed.alpha(0, 0), 255);
}

TEST(PictureFiles, CloudBodyEyesAndRain) {
  // Opaque body columns by row, wide pose (cells 0, 2) and narrow (1, 3).
  struct TSpan {
    int from, to;
  };
  const std::vector<TSpan> wide[10] = {{{5, 9}},  {{3, 11}}, {{2, 15}}, {{2, 16}},
                                       {{1, 15}}, {{0, 16}}, {{0, 17}}, {{1, 17}},
                                       {{2, 16}}, {{3, 8}, {10, 13}}};
  const std::vector<TSpan> narrow[10] = {{{6, 8}},  {{4, 10}}, {{3, 14}}, {{2, 15}},
                                         {{1, 15}}, {{1, 16}}, {{1, 16}}, {{2, 16}},
                                         {{2, 15}}, {{4, 6}, {10, 13}}};
  struct TPixel {
    int x, y;
  };
  const std::vector<TPixel> openEyes = {{5, 4}, {6, 4}, {5, 5}, {6, 5}, {8, 4},
                                        {9, 4}, {8, 5}, {9, 5}, {6, 3}, {9, 3}};
  const std::vector<TPixel> eyes[4] = {
      openEyes,
      openEyes,
      {{4, 4}, {5, 4}, {9, 4}, {10, 4}, {5, 5}, {6, 5}, {8, 5}, {9, 5}},
      {{5, 4}, {9, 4}, {5, 5}, {6, 5}, {8, 5}, {9, 5}}};
  // Rain streaks: column and its rows.
  struct TStreak {
    int column, from, to;
  };
  const std::vector<TStreak> rain[4] = {
      {},
      {},
      {{3, 11, 15}, {5, 12, 13}, {5, 20, 22}, {9, 14, 21}, {12, 11, 12}, {12, 21, 22}, {15, 11, 16}},
      {{3, 15, 21}, {5, 13, 19}, {9, 10, 13}, {9, 21, 22}, {12, 14, 20}, {15, 16, 23}}};

  TSheet cloud = load("cloud.png", 18, 24, 4);
  for (int cell = 0; cell < 4; ++cell) {
    std::vector<std::string> rows(24, std::string(18, '.'));
    const std::vector<TSpan>* body = cell % 2 == 0 ? wide : narrow;
    for (int y = 0; y < 10; ++y) {
      for (const TSpan& span : body[y]) {
        for (int x = span.from; x <= span.to; ++x) rows[y][x] = 'w';
      }
    }
    for (const TPixel& eye : eyes[cell]) rows[eye.y][eye.x] = 'k';
    for (const TStreak& streak : rain[cell]) {
      for (int y = streak.from; y <= streak.to; ++y) rows[y][streak.column] = 'r';
    }
    expectCell(cloud, cell, rows, {{'w', WHITE}, {'k', BLACK}, {'r', {0, 102, 255}}});
  }
}

TEST(PictureFiles, FlowerStagesStandOnTheirStemAndBloom) {
  struct TFlower {
    const char* file;
    TColour petal, accent, centre, stem;
    int bloomTop;  // first opaque row of the open bloom
  };
  const TFlower flowers[] = {
      {"flower01.png", {153, 51, 204}, {102, 0, 153}, {255, 255, 255}, {102, 204, 102}, 0},
      {"flower02.png", {255, 153, 0}, {255, 84, 0}, {255, 255, 255}, {102, 204, 102}, 0},
      {"flower03.png", {255, 255, 255}, {255, 204, 204}, {255, 255, 0}, {153, 204, 102}, 1},
      {"flower04.png", {255, 255, 51}, {255, 204, 51}, {255, 153, 51}, {153, 204, 102}, 1},
  };
  // Opaque rows and columns of cells 0 to 6, and petal pixels of the buds.
  struct TStage {
    TBox opaque;
    int petals;  // -1: not counted
  };
  const TStage stages[7] = {
      {box(4, 4, 17, 17), 0},  {box(5, 5, 15, 17), 0}, {box(3, 5, 12, 17), 1},
      {box(2, 6, 8, 17), 4},   {box(1, 7, 4, 17), 8},  {box(0, 8, 1, 17), -1},
      {box(0, 8, 1, 17), -1},
  };
  std::vector<TSheet> sheets;
  for (const TFlower& f : flowers) {
    SCOPED_TRACE(f.file);
    TSheet s = load(f.file, 9, 18, 8);
    for (int cell = 0; cell < 8; ++cell) {
      SCOPED_TRACE("cell " + std::to_string(cell));
      TBox want = cell < 7 ? stages[cell].opaque : box(0, 8, f.bloomTop, 17);
      EXPECT_EQ(opaqueBox(s, cell), want);
      // The stem's foot, just right of the handle point (4, 18).
      int footX = cell == 1 ? 5 : 4;
      EXPECT_TRUE(s.opaque(cell, footX, 17));
      EXPECT_EQ(s.colour(cell, footX, 17), f.stem);
      std::map<TColour, int> colours = opaqueColours(s, cell);
      int centres = colours.count(f.centre) ? colours[f.centre] : 0;
      EXPECT_EQ(centres, cell == 7 ? 1 : 0) << "centre pixels";
      for (const auto& [colour, count] : colours) {
        EXPECT_TRUE(colour == f.petal || colour == f.accent || colour == f.stem ||
                    (cell == 7 && colour == f.centre))
            << "stray colour " << colour;
      }
      if (cell < 7 && stages[cell].petals >= 0) {
        EXPECT_EQ(colours[f.petal], stages[cell].petals) << "petal pixels";
      }
      // Under the transparent pixels lies one of the flower's own colours.
      for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 9; ++x) {
          TColour c = s.colour(cell, x, y);
          if (!s.opaque(cell, x, y) && c != f.stem && c != f.petal) {
            ADD_FAILURE() << "colour " << c << " under clear pixel (" << x << ", " << y << ")";
          }
        }
      }
    }
    // The closed head: rows 1 to 5, seven pixels at its widest, five accents
    // (its top, its two sides, two inside).
    TBox head;
    int accents = 0, widest = 0;
    for (int y = 0; y < 18; ++y) {
      int width = 0;
      for (int x = 0; x < 9; ++x) {
        TColour c = s.colour(5, x, y);
        if (!s.opaque(5, x, y) || (c != f.petal && c != f.accent)) continue;
        head.add(x, y);
        ++width;
        accents += c == f.accent;
      }
      widest = std::max(widest, width);
    }
    EXPECT_EQ(head.top, 1);
    EXPECT_EQ(head.bottom, 5);
    EXPECT_EQ(widest, 7);
    EXPECT_EQ(accents, 5);
    EXPECT_EQ(mask(s, 5), mask(s, 6)) << "cells 5 and 6 differ";
    // The open bloom: its centre at (4, 4); petals both sides of the stem in
    // rows 6 and 7; accents at the tips.
    EXPECT_EQ(s.colour(7, 4, 4), f.centre);
    for (int y : {6, 7}) {
      bool left = false, right = false;
      for (int x = 0; x < 9; ++x) {
        TColour c = s.colour(7, x, y);
        bool petal = s.opaque(7, x, y) && (c == f.petal || c == f.accent);
        if (x < 4) left |= petal;
        if (x > 4) right |= petal;
      }
      EXPECT_TRUE(left && right) << "bloom row " << y;
    }
    EXPECT_GT(opaqueColours(s, 7)[f.accent], 0);
    sheets.push_back(std::move(s));
  }
  // Cells 0 to 6 share their shapes in all four sheets; the bloom has one
  // shape in the first two and another in the last two.
  for (int cell = 0; cell < 7; ++cell) {
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(mask(sheets[i], cell), mask(sheets[0], cell)) << flowers[i].file << " cell " << cell;
    }
  }
  EXPECT_EQ(mask(sheets[1], 7), mask(sheets[0], 7));
  EXPECT_EQ(mask(sheets[3], 7), mask(sheets[2], 7));
  EXPECT_NE(mask(sheets[2], 7), mask(sheets[0], 7));
}

TEST(PictureFiles, TreeSilhouettesAndCrownColoursByRow) {
  const TColour crowns[8] = {{79, 178, 79},  {79, 178, 112}, {137, 79, 178}, {221, 139, 221},
                             {221, 165, 35}, {185, 71, 77},  {79, 99, 178},  {242, 255, 2}};
  // Height and width of each growth stage, standing on the bottom row.
  const int heights[14] = {2, 4, 8, 15, 18, 23, 29, 44, 48, 58, 60, 60, 60, 62};
  const int widths[14] = {2, 2, 2, 6, 8, 12, 16, 28, 40, 42, 46, 46, 46, 46};
  TSheet tree = load("tree2.png", 46, 62, 112);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 14; ++column) {
      const int cell = row * 14 + column;
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      TBox b = opaqueBox(tree, cell);
      EXPECT_EQ(b.bottom, 61);
      EXPECT_EQ(b.height(), heights[column]);
      EXPECT_EQ(b.width(), widths[column]);
      EXPECT_EQ(mask(tree, cell), mask(tree, column)) << "silhouette differs from row 0";
      std::map<TColour, int> colours = opaqueColours(tree, cell);
      for (const auto& [colour, count] : colours) {
        EXPECT_TRUE(colour == BROWN || colour == crowns[row]) << "stray colour " << colour;
      }
      if (column == 5 || column == 6) {
        EXPECT_EQ(colours.count(crowns[row]), 0u) << "leaves on a bare stage";
      }
      if (column >= 7) {
        EXPECT_GT(colours[crowns[row]], 0) << "no crown";
      }
    }
    // The first sprout: three leaf pixels on columns 22 and 23.
    EXPECT_EQ(opaqueBox(tree, row * 14), box(22, 23, 60, 61));
    EXPECT_EQ(opaqueColours(tree, row * 14)[crowns[row]], 3);
  }
  // The full tree: the crown from row 0 to about row 35, the trunk's shaft
  // in columns 22 to 25 and its foot over 19 to 30 of the bottom row.
  const int full = 13;
  TBox crown, foot, shaft;
  for (int y = 0; y < 62; ++y) {
    for (int x = 0; x < 46; ++x) {
      if (!tree.opaque(full, x, y)) continue;
      if (tree.colour(full, x, y) == crowns[0]) crown.add(x, y);
      if (y == 61) foot.add(x, y);
      if (y >= 40 && y <= 57) shaft.add(x, y);
    }
  }
  EXPECT_EQ(crown.top, 0);
  EXPECT_GE(crown.bottom, 30);
  EXPECT_LE(crown.bottom, 37);
  EXPECT_EQ(crown.width(), 46);
  EXPECT_EQ(foot, box(19, 30, 61, 61));
  EXPECT_EQ(shaft, box(22, 25, 40, 57));
  for (int x = 19; x <= 30; ++x) EXPECT_EQ(tree.colour(full, x, 61), BROWN) << "foot " << x;
}

TEST(PictureFiles, GrassAndBushStagesCentredOnTheirHandle) {
  struct TPlant {
    const char* file;
    int cellW, cellH;
    std::vector<TBox> stages;
  };
  const TColour grassGreen{124, 204, 84}, bushGreen{62, 158, 62};
  // Grass: centred on column 5, on the bottom row; the last stage one row lower.
  const TPlant grass = {"grass.png", 11, 8,
                        {box(5, 5, 7, 7), box(4, 6, 5, 7), box(4, 6, 4, 7), box(3, 7, 2, 7),
                         box(3, 7, 1, 7), box(2, 8, 0, 7), box(1, 9, 0, 7), box(0, 10, 1, 7)}};
  TSheet g = load(grass.file, 11, 8, 8);
  for (int cell = 0; cell < 8; ++cell) {
    EXPECT_EQ(opaqueBox(g, cell), grass.stages[cell]) << "grass cell " << cell;
    std::map<TColour, int> colours = opaqueColours(g, cell);
    EXPECT_EQ(colours.size(), 1u) << "grass cell " << cell;
    EXPECT_EQ(colours.begin()->first, grassGreen) << "grass cell " << cell;
  }

  // Bush: sizes by stage, every stage on the bottom row, the stub on
  // columns 11 and 12, the full bush over the whole cell.
  const int widths[10] = {2, 2, 2, 4, 4, 9, 12, 17, 17, 21};
  const int heights[10] = {1, 3, 4, 6, 7, 9, 10, 11, 11, 12};
  TSheet b = load("bush.png", 21, 12, 10);
  for (int cell = 0; cell < 10; ++cell) {
    SCOPED_TRACE("bush cell " + std::to_string(cell));
    TBox got = opaqueBox(b, cell);
    EXPECT_EQ(got.width(), widths[cell]);
    EXPECT_EQ(got.height(), heights[cell]);
    EXPECT_EQ(got.bottom, 11);
    std::map<TColour, int> colours = opaqueColours(b, cell);
    for (const auto& [colour, count] : colours) {
      EXPECT_TRUE(colour == BROWN || (colour == bushGreen && cell >= 2)) << "colour " << colour;
    }
    if (cell >= 7) {
      EXPECT_EQ(colours.count(BROWN), 0u) << "twig shows";
    }
    if (cell == 5 || cell == 6) {
      EXPECT_GT(colours[BROWN], 0) << "no twig";
    }
  }
  EXPECT_EQ(opaqueBox(b, 0), box(11, 12, 11, 11));
  EXPECT_EQ(opaqueBox(b, 9), box(0, 20, 0, 11));
  EXPECT_EQ(mask(b, 7), mask(b, 8));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 21; ++x) EXPECT_EQ(b.colour(7, x, y), b.colour(8, x, y));
  }
}

TEST(PictureFiles, TitleSkySunLetteringFlowerAndLegend) {
  TSheet t = load("title.png");
  // The five sky bands show unbroken down both side edges.
  struct TBand {
    int top, bottom;
    TColour colour;
  };
  const TBand bands[] = {{0, 73, {93, 159, 195}},
                         {74, 93, {100, 170, 205}},
                         {94, 113, {105, 177, 211}},
                         {114, 133, {112, 187, 221}},
                         {134, 191, {123, 204, 236}}};
  for (const TBand& band : bands) {
    for (int y = band.top; y <= band.bottom; ++y) {
      for (int x : {0, 1, 40, 254, 255}) {
        EXPECT_EQ(t.colour(x, y), band.colour) << "sky at (" << x << ", " << y << ")";
      }
    }
  }
  // Boxes of each colour within a region of the picture.
  auto boxOf = [&](TColour colour, TBox region) {
    TBox b;
    for (int y = region.top; y <= region.bottom; ++y) {
      for (int x = region.left; x <= region.right; ++x) {
        if (t.colour(x, y) == colour) b.add(x, y);
      }
    }
    return b;
  };
  const TBox upper = box(0, 255, 0, 70);
  // The sun: 78 pixels wide in row 0, centred near column 130, down to row 31.
  const TColour sun{255, 236, 69};
  EXPECT_EQ(boxOf(sun, box(0, 255, 0, 0)), box(91, 168, 0, 0));
  EXPECT_EQ(boxOf(sun, upper).bottom, 31);
  // The name: white letters about 18 pixels tall within rows 8 to 60,
  // centred, each over a dark-blue block reaching 5 pixels below it.
  const TColour shadow{1, 67, 103};
  TBox letters = boxOf(WHITE, upper), block = boxOf(shadow, upper);
  EXPECT_GE(letters.top, 8);
  EXPECT_LE(block.bottom, 60);
  EXPECT_NEAR(letters.height(), 18, 2);
  EXPECT_NEAR(letters.left + letters.right, 255, 2) << letters;
  EXPECT_EQ(block.bottom, letters.bottom + 5);
  for (int y = letters.top; y <= block.bottom; ++y) {
    for (int x = letters.left; x <= letters.right; ++x) {
      bool lit = false;  // a letter pixel at most 5 above
      for (int d = 1; d <= 5 && y - d >= 0; ++d) lit |= t.colour(x, y - d) == WHITE;
      if (t.colour(x, y) == WHITE && y + 1 < 192) {
        EXPECT_TRUE(t.colour(x, y + 1) == WHITE || t.colour(x, y + 1) == shadow)
            << "no depth below letter pixel (" << x << ", " << y << ")";
      }
      if (t.colour(x, y) == shadow) {
        EXPECT_TRUE(lit) << "stray shadow (" << x << ", " << y << ")";
      }
    }
  }
  // The flower: white petals with pale pink rims and grey shading; the
  // green stem and leaf below it, down to the bottom edge.
  const TBox flower = box(81, 174, 94, 159);
  EXPECT_EQ(boxOf({255, 187, 187}, box(0, 255, 0, 191)), flower);
  EXPECT_GT(boxOf({163, 163, 163}, flower).width(), 60);
  EXPECT_GT(boxOf(WHITE, flower).width(), 80);
  TBox stem = boxOf({129, 201, 99}, box(0, 255, 0, 191));
  EXPECT_EQ(stem.left, 108);
  EXPECT_EQ(stem.right, 177);
  EXPECT_GE(stem.top, 155);
  EXPECT_EQ(stem.bottom, 191);
  // The bees: the crowned queen over the flower, a small bee at her left.
  const TBox queen = box(116, 157, 77, 123), smallBee = box(96, 110, 97, 121);
  for (TColour c : {BLACK, BEE_YELLOW}) {
    TBox big = boxOf(c, box(112, 200, 60, 191)), little = boxOf(c, box(0, 111, 60, 191));
    EXPECT_FALSE(big.empty() || little.empty()) << c;
    EXPECT_GE(big.left, queen.left) << c << " " << big;
    EXPECT_LE(big.right, queen.right) << c << " " << big;
    EXPECT_GE(big.top, queen.top) << c << " " << big;
    EXPECT_LE(big.bottom, queen.bottom) << c << " " << big;
    EXPECT_GE(little.left, smallBee.left) << c << " " << little;
    EXPECT_LE(little.right, smallBee.right) << c << " " << little;
    EXPECT_GE(little.top, smallBee.top) << c << " " << little;
    EXPECT_LE(little.bottom, smallBee.bottom) << c << " " << little;
  }
  TBox crown = boxOf(sun, box(0, 255, 71, 191));
  EXPECT_FALSE(crown.empty());
  EXPECT_GE(crown.left, queen.left);
  EXPECT_LE(crown.right, queen.right);
  EXPECT_LE(crown.bottom, 90) << "the crown sits on her head";
  // The legend: two lines of white letters 5 pixels tall, no shadow.
  EXPECT_EQ(boxOf(WHITE, box(180, 255, 160, 172)), box(196, 246, 166, 170));
  EXPECT_EQ(boxOf(WHITE, box(180, 255, 173, 191)), box(198, 244, 175, 179));
  EXPECT_TRUE(boxOf(shadow, box(180, 255, 160, 191)).empty());
}
