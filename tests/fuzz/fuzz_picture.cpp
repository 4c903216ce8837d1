// Fuzz target: the picture loader (PNG decoding, then cutting into the
// game's own sheet layouts). Bad data must end in a TPlatformError that
// names the file; anything else (crash, hang, other exception) is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "picture.h"
#include "platform.h"

namespace {

constexpr const char* NAME = "incbin::fuzz.png";

// Cell width, height and count of every sheet the game cuts; 0 x 0 is a
// plain picture.
struct TLayout {
  int cellW, cellH, cells;
};
constexpr TLayout LAYOUTS[] = {{0, 0, 1},  {4, 3, 7},   {18, 24, 4}, {9, 18, 8},
                               {46, 62, 112}, {11, 8, 8}, {21, 12, 10}};

void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "fuzz_picture: %s: %s\n", what, detail);
  std::abort();
}

void mustNameTheFile(const TPlatformError& e) {
  if (!std::strstr(e.what(), NAME)) fail("error does not name the file", e.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPixels pixels;
  try {
    pixels = decodePng(std::span<const uint8_t>(data, size), NAME);
  } catch (const TPlatformError& e) {
    mustNameTheFile(e);
    return 0;
  }
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<size_t>(pixels.width) * pixels.height * 4) {
    fail("decoded picture has an inconsistent size", "");
  }
  for (const TLayout& layout : LAYOUTS) {
    TImage image;
    image.name = NAME;
    try {
      cutSheet(image, pixels.width, pixels.height, layout.cellW, layout.cellH, 0, layout.cells);
    } catch (const TPlatformError& e) {
      mustNameTheFile(e);
      continue;
    }
    // Every cell the game may draw lies inside the picture.
    for (int cell = 0; cell < image.cellCount; ++cell) {
      if (image.cellLeft(cell) + image.cellW > image.width ||
          image.cellTop(cell) + image.cellH > image.height) {
        fail("a cell lies outside the picture", "");
      }
    }
  }
  return 0;
}
