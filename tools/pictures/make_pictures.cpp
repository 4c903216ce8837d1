// make_pictures: draws the game's twelve PNG pictures from the text sources
// in assets/src/ into a folder. Usage: make_pictures <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pixel_source.h"
#include "raster.h"
#include "title_art.h"

namespace {

// The columns [left, left + width) of a map.
TPixelMap slice(const TPixelMap& map, int left, int width) {
  TPixelMap out;
  out.width = width;
  out.height = map.height;
  for (const std::string& row : map.rows) out.rows.push_back(row.substr(left, width));
  return out;
}

// Lays the plan's maps into cells left to right, then top to bottom. Every
// pixel of a cell comes from its map, so the grid has no gaps.
TRaster composeSheet(const TPictureSources& sources, const TSheetPlan& plan) {
  struct TCell {
    TPixelMap pixels;
    const TPalette* palette;
    std::string from;  // map name, for messages
  };
  std::vector<TCell> cells;
  for (const TSheetRow& row : plan.rows) {
    const TPalette& palette = sources.palette(row.palette);
    for (const std::string& name : row.maps) {
      const TPixelMap& map = sources.map(name);
      if (map.height != plan.cellH || map.width % plan.cellW != 0) {
        throw std::runtime_error(plan.file + ": map '" + name + "' is " +
                                 std::to_string(map.width) + "x" + std::to_string(map.height) +
                                 ", not a strip of " + std::to_string(plan.cellW) + "x" +
                                 std::to_string(plan.cellH) + " cells");
      }
      for (int left = 0; left < map.width; left += plan.cellW) {
        cells.push_back({slice(map, left, plan.cellW), &palette, name});
      }
    }
  }
  const int count = static_cast<int>(cells.size());
  if (count == 0 || count % plan.cellsPerRow != 0) {
    throw std::runtime_error(plan.file + ": " + std::to_string(count) +
                             " cells do not fill rows of " + std::to_string(plan.cellsPerRow));
  }
  TRaster raster(plan.cellW * plan.cellsPerRow, plan.cellH * (count / plan.cellsPerRow));
  for (int i = 0; i < count; ++i) {
    try {
      drawMap(raster, cells[i].pixels, *cells[i].palette, (i % plan.cellsPerRow) * plan.cellW,
              (i / plan.cellsPerRow) * plan.cellH, true);
    } catch (const std::exception& e) {
      throw std::runtime_error("map '" + cells[i].from + "': " + e.what());
    }
  }
  return raster;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  try {
    TPictureSources sources = readPictureSources(PICTURE_SOURCES);
    std::filesystem::create_directories(out);
    for (const TSheetPlan& plan : sources.sheets) {
      try {
        writePng((out / plan.file).string(), composeSheet(sources, plan), plan.alpha);
      } catch (const std::exception& e) {
        throw std::runtime_error(plan.source + ": " + e.what());
      }
    }
    writePng((out / "title.png").string(), drawTitle(sources), false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
