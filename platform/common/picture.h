// Pictures: PNG decoding and the cutting of sprite sheets into cells.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Decoded pixels, 8-bit RGBA, rows top to bottom.
struct TPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// A picture cut into equal cells, left to right then top to bottom. A plain
// picture is a sheet of one cell. The handle point is in the sheet's own
// pixels and serves every cell. Owned by the platform for the whole run.
struct TImage {
  std::string name;    // the path it was opened from
  int width = 0;       // whole picture, pixels
  int height = 0;
  int cellW = 0;       // one cell, pixels
  int cellH = 0;
  int cellsPerRow = 1;
  int firstCell = 0;   // grid index of cell 0
  int cellCount = 1;
  float handleX = 0;   // pixels, from the cell's top-left corner
  float handleY = 0;
  int flags = 0;       // picture flags in force when it was loaded
  uint32_t backendId = 0;  // the drawing backend's handle (texture slot)

  // Top-left pixel of a cell within the picture.
  int cellLeft(int cell) const { return ((firstCell + cell) % cellsPerRow) * cellW; }
  int cellTop(int cell) const { return ((firstCell + cell) / cellsPerRow) * cellH; }
};

// Decodes a PNG (any of libpng's forms, expanded to 8-bit RGBA).
// Throws TPlatformError naming `name` when the data is not a decodable PNG.
TPixels decodePng(std::span<const uint8_t> bytes, const std::string& name);

// Fills in the grid of a sheet cut from a picture of the given size; cells
// past the picture's end and leftover pixels are ignored. A cell size of 0
// means the whole picture (one cell). Throws TPlatformError when the cells do
// not fit (empty grid, or first + count beyond the grid).
void cutSheet(TImage& image, int width, int height, int cellW, int cellH, int firstCell,
              int cellCount);
// A new sheet named `name`, with picture flags `flags`, cut from `pixels` as
// cutSheet cuts.
std::unique_ptr<TImage> newSheet(const std::string& name, int flags, const TPixels& pixels,
                                 int cellW, int cellH, int firstCell, int cellCount);
