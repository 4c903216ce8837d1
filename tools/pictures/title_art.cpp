// The title picture. The regular shapes, the sky bands and the sun disc, are
// drawn here; the flower, the bees and the letters come from the sources.
#include "title_art.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace {

constexpr int TITLE_W = 256;
constexpr int TITLE_H = 192;

// Sky bands, top to bottom: first row of each band and its palette entry.
struct TBand {
  int top;
  char ink;
};
constexpr TBand SKY_BANDS[] = {{0, '1'}, {74, '2'}, {94, '3'}, {114, '4'}, {134, '5'}};

// The sun, a disc whose centre lies above the picture: only its lower part
// shows, 78 pixels wide in row 0 and down to row 31. Centre in pixel units
// (pixel (x, y) covers x..x+1, y..y+1).
constexpr double SUN_X = 130.0;
constexpr double SUN_Y = -8.4;
constexpr double SUN_RADIUS = 40.0;

// "Petalhum": top row of the letters, the gap between letters, and how far
// the dark-blue block below each letter reaches.
constexpr int NAME_TOP = 22;
constexpr int NAME_GAP = 2;
constexpr int NAME_DEPTH = 5;

// The controls legend: left column and top row of each line.
constexpr int LEGEND_GAP = 1;
struct TLegendLine {
  int left, top;
  const char* text;
};
constexpr TLegendLine LEGEND[] = {{196, 166, "MOUSE: Move"}, {198, 175, "CLICK: Plant"}};

// Top-left corners of the overlays, drawn in this order.
struct TOverlay {
  const char* map;
  int left, top;
};
constexpr TOverlay OVERLAYS[] = {
    {"title_flower", 81, 94}, {"title_queen", 118, 79}, {"title_bee", 98, 99}};

const TInk& inkOf(const TPalette& palette, char c) {
  auto it = palette.inks.find(c);
  if (it == palette.inks.end()) {
    throw std::runtime_error(std::string("palette \"title\" has no entry '") + c + "'");
  }
  return it->second;
}

const TPixelMap& glyphOf(const std::map<char, TPixelMap>& font, char c) {
  auto it = font.find(c);
  if (it == font.end()) throw std::runtime_error(std::string("no glyph for '") + c + "'");
  return it->second;
}

int textWidth(const std::map<char, TPixelMap>& font, const std::string& text, int gap) {
  int width = 0;
  for (char c : text) width += glyphOf(font, c).width + gap;
  return text.empty() ? 0 : width - gap;
}

// Calls paint(x, y) for every set pixel of the text's glyphs.
template <typename TPaint>
void forTextPixels(const std::map<char, TPixelMap>& font, const std::string& text, int left,
                   int top, int gap, TPaint paint) {
  int x = left;
  for (char c : text) {
    const TPixelMap& glyph = glyphOf(font, c);
    for (int gy = 0; gy < glyph.height; ++gy) {
      for (int gx = 0; gx < glyph.width; ++gx) {
        if (glyph.at(gx, gy) == '#') paint(x + gx, top + gy);
      }
    }
    x += glyph.width + gap;
  }
}

void drawSky(TRaster& r, const TPalette& palette) {
  for (size_t band = 0; band < std::size(SKY_BANDS); ++band) {
    int bottom = band + 1 < std::size(SKY_BANDS) ? SKY_BANDS[band + 1].top : TITLE_H;
    for (int y = SKY_BANDS[band].top; y < bottom; ++y) {
      for (int x = 0; x < TITLE_W; ++x) r.set(x, y, inkOf(palette, SKY_BANDS[band].ink));
    }
  }
  for (int y = 0; y < TITLE_H; ++y) {
    for (int x = 0; x < TITLE_W; ++x) {
      double dx = x + 0.5 - SUN_X, dy = y + 0.5 - SUN_Y;
      if (dx * dx + dy * dy <= SUN_RADIUS * SUN_RADIUS) r.set(x, y, inkOf(palette, 's'));
    }
  }
}

// The name in white letters, each standing on a dark-blue block that
// reaches NAME_DEPTH pixels below it, as if cut from a thick board.
void drawName(TRaster& r, const TPalette& palette, const std::map<char, TPixelMap>& font) {
  const std::string name = "Petalhum";
  const int left = (TITLE_W - textWidth(font, name, NAME_GAP)) / 2;
  forTextPixels(font, name, left, NAME_TOP, NAME_GAP, [&](int x, int y) {
    for (int d = 1; d <= NAME_DEPTH; ++d) r.set(x, y + d, inkOf(palette, 'd'));
  });
  forTextPixels(font, name, left, NAME_TOP, NAME_GAP,
                [&](int x, int y) { r.set(x, y, inkOf(palette, 'w')); });
}

}  // namespace

TRaster drawTitle(const TPictureSources& sources) {
  const TPalette& palette = sources.palette("title");
  TRaster r(TITLE_W, TITLE_H);
  drawSky(r, palette);
  drawName(r, palette, sources.font("serif"));
  for (const TOverlay& o : OVERLAYS) {
    try {
      drawMap(r, sources.map(o.map), palette, o.left, o.top, false);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("title.png, map '") + o.map + "': " + e.what());
    }
  }
  for (const TLegendLine& line : LEGEND) {
    forTextPixels(sources.font("small"), line.text, line.left, line.top, LEGEND_GAP,
                  [&](int x, int y) { r.set(x, y, inkOf(palette, 'w')); });
  }
  return r;
}
