// The picture sources: palettes, pixel maps, font glyphs and sheet layouts
// read from the text files in assets/src/.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One palette entry: a colour and whether the pixel is opaque. A clear entry
// keeps its colour under the transparent pixel (it tints shrunk copies).
struct TInk {
  uint8_t r = 0, g = 0, b = 0;
  bool opaque = true;
};

struct TPalette {
  std::map<char, TInk> inks;
};

// A rectangle of characters, one per pixel, all rows the same width.
struct TPixelMap {
  int width = 0;
  int height = 0;
  std::vector<std::string> rows;
  char at(int x, int y) const { return rows[y][x]; }
};

// One row of a sheet's layout: every map drawn in the same palette. A map
// wider than a cell fills as many cells as its width holds.
struct TSheetRow {
  std::string palette;
  std::vector<std::string> maps;
  int line = 0;  // where it was written, for messages
};

struct TSheetPlan {
  std::string file;  // "bee.png"
  bool alpha = true;  // RGBA, else RGB
  int cellW = 0, cellH = 0, cellsPerRow = 0;
  std::vector<TSheetRow> rows;
  std::string source;  // file:line of the sheet line
};

// Everything read from the source folder. Names are unique across files.
struct TPictureSources {
  std::map<std::string, TPalette> palettes;
  std::map<std::string, TPixelMap> maps;
  std::map<std::string, std::map<char, TPixelMap>> fonts;  // font name -> glyphs
  std::vector<TSheetPlan> sheets;

  const TPalette& palette(const std::string& name) const;
  const TPixelMap& map(const std::string& name) const;
  const std::map<char, TPixelMap>& font(const std::string& name) const;
};

// Reads every *.txt file of the folder, in name order. Throws
// std::runtime_error naming file and line on any fault in a source.
TPictureSources readPictureSources(const std::string& folder);
