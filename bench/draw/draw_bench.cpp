// Sprite drawing speed: N sprites from a dozen sheets, far ones first, queued
// and drawn each frame through the platform's batch, and the same sprites
// through SDL2's own SDL_Renderer in the same run. Needs an X server:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/draw/petalhum_bench_draw [N ...]
// Prints per sprite: the time to queue it (the game's setScale + drawCell),
// the whole frame's time and the process's CPU time (OpenGL's own threads
// included), and the draw calls per frame.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "sdl_platform.h"

namespace {

constexpr double BUDGET_S = 1.5;  // measuring time per renderer and sprite count
constexpr int MIN_FRAMES = 3;

struct TSheetShape {
  const char* name;
  int cellW, cellH, columns, rows;
};

// The game's sheets: cell sizes and counts.
const TSheetShape SHEETS[] = {
    {"bee", 4, 3, 7, 1},       {"bee2", 16, 12, 1, 1},    {"seed", 1, 1, 1, 1},
    {"cloud", 18, 24, 4, 1},   {"flower01", 9, 18, 8, 1}, {"flower02", 9, 18, 8, 1},
    {"flower03", 9, 18, 8, 1}, {"flower04", 9, 18, 8, 1}, {"tree2", 46, 62, 14, 8},
    {"grass", 11, 8, 8, 1},    {"bush", 21, 12, 10, 1},   {"title", 256, 192, 1, 1},
};
constexpr int SHEET_COUNT = sizeof SHEETS / sizeof SHEETS[0];

struct TSprite {
  int sheet, cell;
  float x, y, scale;  // position from the centre; scale > 0
  bool mirrored;
};

// Pixel art of random colours with a transparent rim in every cell.
TPixels sheetPixels(const TSheetShape& shape, std::mt19937& random) {
  TPixels pixels;
  pixels.width = shape.cellW * shape.columns;
  pixels.height = shape.cellH * shape.rows;
  pixels.rgba.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * pixels.width + x) * 4];
      const bool rim = x % shape.cellW == 0 || y % shape.cellH == 0;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(random() & 255);
      p[3] = rim && shape.cellW > 2 ? 0 : 255;
    }
  }
  return pixels;
}

// Objects spread over the meadow in front of the camera, drawn far ones first.
std::vector<TSprite> meadow(int count, std::mt19937& random) {
  std::uniform_real_distribution<float> depth(400, 40000), side(-20000, 20000), height(0, 300);
  std::uniform_int_distribution<int> sheet(0, SHEET_COUNT - 2);  // the title is not in the world
  std::vector<TSprite> sprites(static_cast<size_t>(count));
  for (TSprite& s : sprites) {
    const float d = depth(random);
    s.sheet = sheet(random);
    s.cell = static_cast<int>(random() % (SHEETS[s.sheet].columns * SHEETS[s.sheet].rows));
    s.x = 400 * side(random) / d;
    s.y = 400 * (96 - height(random)) / d;
    s.scale = 3200 / d;
    s.mirrored = random() & 1;
  }
  std::sort(sprites.begin(), sprites.end(),
            [](const TSprite& a, const TSprite& b) { return a.scale < b.scale; });
  return sprites;
}

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TFigures {
  double queueNs = 0, frameNs = 0, cpuNs = 0;  // per sprite
  double drawCalls = 0;                        // per frame
};

// Runs frames until the budget is spent; queue() queues the sprites, show() presents.
template <typename TQueue, typename TShow>
TFigures measure(size_t sprites, TQueue queue, TShow show) {
  queue();
  show();  // warm-up: uploads, first allocations
  TFigures f;
  int frames = 0;
  const double start = seconds(), cpuStart = cpuSeconds();
  double queueTime = 0;
  while (frames < MIN_FRAMES || seconds() - start < BUDGET_S) {
    const double t0 = seconds();
    queue();
    queueTime += seconds() - t0;
    f.drawCalls += show();
    ++frames;
  }
  const double perSprite = 1e9 / (static_cast<double>(frames) * static_cast<double>(sprites));
  f.queueNs = queueTime * perSprite;
  f.frameNs = (seconds() - start) * perSprite;
  f.cpuNs = (cpuSeconds() - cpuStart) * perSprite;
  f.drawCalls /= frames;
  return f;
}

std::vector<TFigures> benchPlatform(const std::vector<std::vector<TSprite>>& runs,
                                    std::mt19937& random) {
  TSdlPlatform p(TSdlOptions{.paced = false});
  p.openDisplay(1024, 768, 32, 60);
  p.setDefaultPictureFlags(PICTURE_MIPMAPPED);
  p.setOrigin(512, 384);
  p.setBlend(BLEND_ALPHA);
  p.setClearColour(240, 60, 150);
  std::vector<TImage*> sheets;
  for (const TSheetShape& shape : SHEETS) {
    sheets.push_back(p.addSheet(shape.name, sheetPixels(shape, random), shape.cellW, shape.cellH, 0,
                                shape.columns * shape.rows));
    TPlatform::setHandle(sheets.back(), static_cast<float>(shape.cellW / 2),
                         static_cast<float>(shape.cellH));
  }
  std::vector<TFigures> figures;
  for (const auto& sprites : runs) {
    TPlatform& game = p;  // the game calls through the interface
    figures.push_back(measure(sprites.size(), [&] {
      game.clearFrame();
      for (const TSprite& s : sprites) {
        game.setScale(s.mirrored ? -s.scale : s.scale, s.scale);
        game.drawCell(sheets[static_cast<size_t>(s.sheet)], s.x, s.y, s.cell);
      }
    }, [&] {
      game.present();
      return static_cast<double>(p.drawCallsLastFrame());
    }));
  }
  p.shutDown();
  return figures;
}

std::vector<TFigures> benchSdlRenderer(const std::vector<std::vector<TSprite>>& runs,
                                       std::mt19937& random, std::string& driver) {
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* window = SDL_CreateWindow("SDL_Renderer", 0, 0, 1024, 768, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "no SDL_Renderer: %s\n", SDL_GetError());
    std::exit(1);
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer, &info);
  driver = info.name;
  std::vector<SDL_Texture*> textures;
  for (const TSheetShape& shape : SHEETS) {
    const TPixels pixels = sheetPixels(shape, random);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, pixels.width, pixels.height);
    SDL_UpdateTexture(texture, nullptr, pixels.rgba.data(), pixels.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    textures.push_back(texture);
  }
  std::vector<TFigures> figures;
  for (const auto& sprites : runs) {
    figures.push_back(measure(sprites.size(), [&] {
      SDL_SetRenderDrawColor(renderer, 240, 60, 150, 255);
      SDL_RenderClear(renderer);
      for (const TSprite& s : sprites) {
        const TSheetShape& shape = SHEETS[s.sheet];
        const SDL_Rect from = {(s.cell % shape.columns) * shape.cellW,
                               (s.cell / shape.columns) * shape.cellH, shape.cellW, shape.cellH};
        const float w = static_cast<float>(shape.cellW) * s.scale;
        const float h = static_cast<float>(shape.cellH) * s.scale;
        // Handle at the bottom middle, as the platform's sheets have it.
        const SDL_FRect to = {512 + s.x - static_cast<float>(shape.cellW / 2) * s.scale,
                              384 + s.y - h, w, h};
        SDL_RenderCopyExF(renderer, textures[static_cast<size_t>(s.sheet)], &from, &to, 0, nullptr,
                          s.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
      }
    }, [&] {
      SDL_RenderPresent(renderer);
      // SDL does not tell its draw calls; it must at least split at every change of texture.
      int changes = 0;
      for (size_t i = 1; i < sprites.size(); ++i) changes += sprites[i].sheet != sprites[i - 1].sheet;
      return static_cast<double>(changes + 1);
    }));
  }
  for (SDL_Texture* texture : textures) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000, 100000, 1000000};
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) return 1;
  std::mt19937 random(1);
  std::vector<std::vector<TSprite>> runs;
  for (int count : counts) runs.push_back(meadow(count, random));

  std::vector<TFigures> ours, theirs;
  std::string driver;
  try {
    ours = benchPlatform(runs, random);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "petalhum_bench_draw: %s\n", error.what());
    return 1;
  }
  theirs = benchSdlRenderer(runs, random, driver);

  std::printf("Sprites of 12 sheets, far ones first, per frame; times per sprite in ns.\n");
  std::printf("%9s | %-38s | %-38s | %s\n", "", "platform batch (OpenGL 2.1, one atlas)",
              ("SDL_Renderer (" + driver + ")").c_str(), "SDL / batch");
  std::printf("%9s | %8s %8s %8s %10s | %8s %8s %8s %10s | %7s %7s\n", "sprites", "queue",
              "frame", "cpu", "draws", "queue", "frame", "cpu", "tex.chg", "frame", "cpu");
  for (size_t i = 0; i < counts.size(); ++i) {
    const TFigures& a = ours[i];
    const TFigures& b = theirs[i];
    std::printf("%9d | %8.1f %8.1f %8.1f %10.1f | %8.1f %8.1f %8.1f %10.0f | %6.1fx %6.1fx\n",
                counts[i], a.queueNs, a.frameNs, a.cpuNs, a.drawCalls, b.queueNs, b.frameNs,
                b.cpuNs, b.drawCalls, b.frameNs / a.frameNs, b.cpuNs / a.cpuNs);
  }
  SDL_Quit();
  return 0;
}
