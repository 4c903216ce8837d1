// Pictures: PNG decoding from memory through libpng, and sheet cutting.
#include "picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {

constexpr size_t DEFLATE_MAX_RATIO = 1032;

struct TPngReader {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
  char message[200] = "";
  std::vector<png_bytep> rows;  // owned here so that a longjmp leaks nothing
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<TPngReader*>(png_get_io_ptr(png));
  if (count > reader->bytes.size() - reader->offset) png_error(png, "truncated data");
  std::memcpy(out, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
}

void onError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<TPngReader*>(png_get_io_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Decodes into `out`; returns false with reader.message set on failure.
// Every C++ object it touches lives in the caller's frame, so a longjmp
// from libpng skips no destructor.
bool decodeInto(TPngReader& reader, TPixels& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, readBytes);
  png_set_error_fn(png, &reader, onError, onWarning);
  // Only the pixels matter: every chunk but IHDR, PLTE, tRNS, IDAT and IEND
  // is skipped unread. libpng allocates and clears the claimed length of a
  // text or profile chunk before reading it, so a few bytes claiming a
  // gigabyte would otherwise cost a gigabyte and seconds.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    png_error(png, "unreasonable size");
  }
  // Deflate packs at most 1032 bytes into one, so a file too short to hold
  // the image's rows (each with its filter byte) is cut off; say so before
  // allocating the pixels.
  if ((size_t{height} * (png_get_rowbytes(png, info) + 1)) / DEFLATE_MAX_RATIO >
      reader.bytes.size()) {
    png_error(png, "too little data for the picture's size");
  }
  // Everything becomes 8-bit RGBA; colours are taken as stored (no gamma,
  // no colour profile is applied).
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != width * 4) png_error(png, "unexpected row layout");
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  reader.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    reader.rows[y] = out.rgba.data() + size_t{y} * width * 4;
  }
  png_read_image(png, reader.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

TPixels decodePng(std::span<const uint8_t> bytes, const std::string& name) {
  TPngReader reader;
  reader.bytes = bytes;
  TPixels out;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    throw TPlatformError("cannot decode picture " + name + ": not a PNG file");
  }
  if (!decodeInto(reader, out)) {
    throw TPlatformError("cannot decode picture " + name + ": " +
                         (reader.message[0] ? reader.message : "out of memory"));
  }
  return out;
}

void cutSheet(TImage& image, int width, int height, int cellW, int cellH, int firstCell,
              int cellCount) {
  if (cellW <= 0 || cellH <= 0) {
    cellW = width;
    cellH = height;
  }
  image.width = width;
  image.height = height;
  image.cellW = cellW;
  image.cellH = cellH;
  image.cellsPerRow = width / cellW;
  int rows = height / cellH;
  if (image.cellsPerRow <= 0 || rows <= 0 || firstCell < 0 || cellCount <= 0 ||
      firstCell + cellCount > image.cellsPerRow * rows) {
    throw TPlatformError("cannot cut " + image.name + " into " + std::to_string(cellCount) +
                         " cells of " + std::to_string(cellW) + " x " + std::to_string(cellH));
  }
  image.firstCell = firstCell;
  image.cellCount = cellCount;
}

std::unique_ptr<TImage> newSheet(const std::string& name, int flags, const TPixels& pixels,
                                 int cellW, int cellH, int firstCell, int cellCount) {
  auto image = std::make_unique<TImage>();
  image->name = name;
  image->flags = flags;
  cutSheet(*image, pixels.width, pixels.height, cellW, cellH, firstCell, cellCount);
  return image;
}
