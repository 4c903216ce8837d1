// A picture being made: 8-bit RGBA pixels, the PNG writer, and drawing of
// pixel maps into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_source.h"

struct TRaster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom

  TRaster(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  void set(int x, int y, const TInk& ink);
};

// Draws a map with its top-left pixel at (x, y). With `whole` every pixel is
// written, transparent ones with their colour and alpha 0 (sheet cells);
// without, transparent pixels leave the raster as it is (overlays). Throws
// when the map has a character the palette lacks or leaves the raster.
void drawMap(TRaster& raster, const TPixelMap& map, const TPalette& palette, int x, int y,
             bool whole);

// Writes 8-bit, non-interlaced RGBA (colour type 6) or RGB (colour type 2)
// with nothing but IHDR, IDAT and IEND, compressed with fixed settings so the
// same pixels always give the same bytes. RGB needs every pixel opaque.
void writePng(const std::string& path, const TRaster& raster, bool alpha);
