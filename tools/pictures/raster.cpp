// Pixels, map drawing and the deterministic PNG writer.
#include "raster.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

// Alpha is only 255 or 0. A clear ink still writes its r, g and b, so a transparent pixel keeps
// its colour.
void TRaster::set(int x, int y, const TInk& ink) {
  uint8_t* p = at(x, y);
  p[0] = ink.r;
  p[1] = ink.g;
  p[2] = ink.b;
  p[3] = ink.opaque ? 255 : 0;
}

void drawMap(TRaster& raster, const TPixelMap& map, const TPalette& palette, int x, int y,
             bool whole) {
  // The bounds are checked before any write, so a map that would leave the raster changes nothing.
  // An unknown character, found only while drawing, leaves the pixels before it already written.
  if (x < 0 || y < 0 || x + map.width > raster.width || y + map.height > raster.height) {
    throw std::runtime_error("a map of " + std::to_string(map.width) + "x" +
                             std::to_string(map.height) + " at (" + std::to_string(x) + ", " +
                             std::to_string(y) + ") leaves the picture");
  }
  for (int my = 0; my < map.height; ++my) {
    for (int mx = 0; mx < map.width; ++mx) {
      char c = map.at(mx, my);
      auto ink = palette.inks.find(c);
      if (ink == palette.inks.end()) {
        throw std::runtime_error(std::string("character '") + c + "' is in no palette entry");
      }
      // Without `whole`, clear pixels are skipped, so what lies below shows through.
      if (whole || ink->second.opaque) raster.set(x + mx, y + my, ink->second);
    }
  }
}

namespace {

// Runs libpng's writing; libpng's own error handler prints the fault and
// jumps back here. Every C++ object lives in the caller's frame, so the
// jump skips no destructor.
bool writeRows(FILE* file, int width, int height, bool alpha, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when libpng's error handler jumps back from any later call. Both
  // structs are then freed and false is returned.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  // Fixed compression: the same pixels give the same file on every run.
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 9);
  png_set_compression_strategy(png, 0);  // Z_DEFAULT_STRATEGY
  png_set_compression_window_bits(png, 15);
  png_set_compression_buffer_size(png, 1 << 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_image(png, rows);
  // No info struct is passed here, so nothing but IEND follows the image data.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void writePng(const std::string& path, const TRaster& raster, bool alpha) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(raster.width) * raster.height * channels);
  // Copies the first three or four bytes of each 4-byte pixel. A 2x1 RGB raster turns 8 bytes into
  // 6, after each alpha is checked to be 255.
  for (size_t i = 0; i < raster.rgba.size(); i += 4) {
    if (!alpha && raster.rgba[i + 3] != 255) {
      throw std::runtime_error(path + ": an RGB picture must be wholly opaque");
    }
    pixels.insert(pixels.end(), raster.rgba.begin() + i, raster.rgba.begin() + i + channels);
  }
  std::vector<png_bytep> rows(raster.height);
  for (int y = 0; y < raster.height; ++y) {
    // Each row starts width * channels bytes after the one before it: 48 for a 16-pixel RGB row.
    rows[y] = pixels.data() + static_cast<size_t>(y) * raster.width * channels;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path);
  bool written = writeRows(file.get(), raster.width, raster.height, alpha, rows.data());
  // Flushing pushes buffered bytes out now, so a failed write is reported here.
  if (!written || std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}
