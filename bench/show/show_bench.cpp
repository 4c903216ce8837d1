// The show pass: a busy 1024 x 768 picture put on a full-screen window by the
// real renderer and presented, frame after frame, at the common window sizes,
// next to the bare window cleared and presented. Each size runs on an Xvfb of
// its own, on every core and pinned to N with the software driver told to use
// N threads (the X server pinned with it: it takes every frame's pixels).
//
//   petalhum_bench_show [WxH ...] [all | N ...]
//
// Default: 1024x768 1280x720 1366x768 1920x1080 2560x1440 3840x2160, all and 2.
// Ways: the bare window, show() as it is, show() through the general sharp
// scaling shader (setPlainShowing), and "one layer": the picture cleared and
// drawn again each frame as one opaque sprite enlarged over all of it (the
// renderer's cheapest way to put down every pixel once), then shown as it is.
// Prints a table and "figure value" lines:
// CPU ms per frame of this process (the driver's threads included) and of the
// X server.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../program/figures.h"
#include "../program/floor_window.h"
#include "busy_picture.h"
#include "gl_functions.h"
#include "gl_renderer.h"
#include "program_run.h"
#include "sdl_input.h"

namespace {

constexpr int PICTURE_W = 1024, PICTURE_H = 768;
constexpr int SETTLE_FRAMES = 20;
// Rounds of frames, the ways taking turns; each way's figure is its quickest
// round, the one least disturbed by whatever else the machine runs.
constexpr int ROUNDS = 7;
constexpr int MEASURED_FRAMES = 40;  // per round

struct TFigures {
  double cpuMs = 0, serverMs = 0, wallMs = 0;
  bool ok = false;
};

struct TWay {
  const char* name;
  bool bare;   // clear and present only
  bool plain;  // the general sharp scaling shader wherever the picture is scaled
  bool layer;  // the picture drawn again first
};

const TWay WAYS[] = {{"bare window", true, false, false},
                     {"show", false, false, false},
                     {"plain show", false, true, false},
                     {"one layer", false, false, true}};
constexpr int WAY_COUNT = sizeof WAYS / sizeof WAYS[0];

struct TResult {
  TFigures figures[WAY_COUNT];
};

TResult measureAll(const TXServer& server) {
  TResult result;
  SDL_Window* window = openFloorWindow(server.width(), server.height());
  if (!window) throw std::runtime_error(SDL_GetError());
  SDL_GL_SetSwapInterval(0);
  loadGlFunctions();
  int drawableW = 0, drawableH = 0;
  SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
  TGlRenderer renderer;
  const TPixels picture = busyPicture(PICTURE_W, PICTURE_H, 1214);
  const TCellRect cell = renderer.atlas(0).add(picture, 0, 0, PICTURE_W, PICTURE_H, "busy");
  // A quarter of the picture's size, so that drawn over all of it each texel
  // is a block of 4 x 4 pixels, as the near plants' are.
  const TPixels quarter = busyPicture(PICTURE_W / 4, PICTURE_H / 4, 1215);
  const TCellRect layer =
      renderer.atlas(0).add(quarter, 0, 0, PICTURE_W / 4, PICTURE_H / 4, "quarter");
  renderer.open(PICTURE_W, PICTURE_H);
  // The busy picture, drawn the plain way: what the ways that only show it show.
  const auto drawBusy = [&] {
    renderer.setAlphaBlend(false);
    renderer.clear(0, 0, 0);
    renderer.quad(0, 0, 0, PICTURE_W, PICTURE_H, cell, 0xffffffff);
    renderer.flush();
  };
  drawBusy();
  const TLetterbox box = TLetterbox::fit(PICTURE_W, PICTURE_H, drawableW, drawableH);
  const auto frame = [&](int way) {
    if (WAYS[way].bare) {
      gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, drawableW, drawableH);
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    } else {
      if (WAYS[way].layer) {
        renderer.setAlphaBlend(true);
        renderer.clear(0, 0, 0);
        renderer.quad(0, 0, 0, PICTURE_W, PICTURE_H, layer, 0xffffffff);
      }
      renderer.setPlainShowing(WAYS[way].plain);
      renderer.show(drawableW, drawableH, box.x, box.y, box.w, box.h);
    }
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  };
  for (int way = 0; way < WAY_COUNT; ++way) {
    for (int i = 0; i < SETTLE_FRAMES; ++i) frame(way);
    if (WAYS[way].layer) drawBusy();
  }
  for (int round = 0; round < ROUNDS; ++round) {
    for (int way = 0; way < WAY_COUNT; ++way) {
      const double cpu = cpuSeconds(), serverCpu = serverSeconds(server.pid());
      const int64_t start = monotonicNs();
      for (int i = 0; i < MEASURED_FRAMES; ++i) frame(way);
      const TFigures f{(cpuSeconds() - cpu) * 1e3 / MEASURED_FRAMES,
                       (serverSeconds(server.pid()) - serverCpu) * 1e3 / MEASURED_FRAMES,
                       static_cast<double>(monotonicNs() - start) / 1e6 / MEASURED_FRAMES, true};
      TFigures& best = result.figures[way];
      if (!best.ok || f.cpuMs < best.cpuMs) best = f;
      if (WAYS[way].layer) drawBusy();
    }
  }
  renderer.close();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  TScreensAndCores asked;
  for (int i = 1; i < argc; ++i) {
    if (!asked.take(argv[i])) {
      std::fprintf(stderr, "petalhum_bench_show: what is %s?\n", argv[i]);
      return 2;
    }
  }
  auto& [sizes, coreCounts] = asked;
  if (sizes.empty()) {
    sizes = {{1024, 768}, {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  }
  if (coreCounts.empty()) coreCounts = {0, 2};

  std::printf("The %dx%d picture shown and presented under Xvfb, the quickest of %d rounds of "
              "%d frames:\n",
              PICTURE_W, PICTURE_H, ROUNDS, MEASURED_FRAMES);
  std::printf("  %-14s %11s %5s %9s %9s %9s %11s\n", "way", "window", "cores", "CPU ms/f",
              "wall ms/f", "X srv ms", "over bare");
  std::vector<std::string> lines;
  bool ok = true;
  for (const auto& [w, h] : sizes) {
    for (int cores : coreCounts) {
      TXServer server(w, h);
      if (!server.ready()) {
        std::fprintf(stderr, "petalhum_bench_show: Xvfb did not start (is it installed?)\n");
        return 1;
      }
      if (cores) pinTo(server.pid(), cores);
      const TResult r = measureInChild<TResult>("petalhum_bench_show", server.name(), cores,
                                                [&] { return measureAll(server); });
      const std::string coreName = cores ? std::to_string(cores) : "all";
      for (int way = 0; way < WAY_COUNT; ++way) {
        const TFigures& f = r.figures[way];
        if (!f.ok) {
          std::printf("  %-14s %5dx%-5d %5s  failed\n", WAYS[way].name, w, h, coreName.c_str());
          ok = false;
          continue;
        }
        std::printf("  %-14s %5dx%-5d %5s %9.2f %9.2f %9.2f %11.2f\n", WAYS[way].name, w, h,
                    coreName.c_str(), f.cpuMs, f.wallMs, f.serverMs, f.cpuMs - r.figures[0].cpuMs);
        std::string key = WAYS[way].name;
        for (char& c : key) c = c == ' ' ? '_' : c;
        lines.push_back("show_" + key + "_" + std::to_string(w) + "x" + std::to_string(h) + "_" +
                        coreName + "_cpu_ms " + std::to_string(f.cpuMs));
      }
      std::fflush(stdout);
    }
  }
  std::printf("\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return ok ? 0 : 1;
}
