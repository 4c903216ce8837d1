// The grown meadow on the real renderer: the game itself, on the real SDL
// and OpenGL platform under Xvfb, with a fixed seed and input scripted here
// (the shipped program takes none), measured over 10 s of frames with the
// camera still, next to a bare full-screen window cleared and presented.
//
//   petalhum_bench_meadow [sdl-renderer] [scene ...] [WxH ...] [all | N ...]
//
//   grown   leave the title, hold the button in one spot for 90 s of game
//           time, then keep the camera still
//   <n>h    the world after n hours of the soak's play (tools/soak: the
//           pointer sweeping, the button held), reached with drawing skipped
//   WxH     the X screen, so the window (the picture stays 1024 x 768)
//   all, N  every core, or pinned to the first N with the software driver
//           told to use N threads
//   sdl-renderer  OpenGL 2.1 refused (Mesa told to offer 1.4), so that SDL's
//           renderer draws, as where OpenGL 2.1 cannot be had
//
// Default: grown 1h 3h, at 1024x768 and 1920x1080, on all cores and on 2.
// Each world grows once, with no window; each measurement runs in a child
// forked from it that opens the window on the X server of its size, so every
// setting sees the same world. Ends with "figure value" lines for
// tools/bench.sh.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../program/figures.h"
#include "../program/floor_window.h"
#include "game.h"
#include "gl_functions.h"
#include "program_run.h"
#include "replay.h"
#include "scripted_sdl.h"

namespace {

constexpr int HOLD_FRAMES = 90 * 60;       // the grown meadow's 90 s of planting
constexpr int FRAMES_PER_HOUR = 216000;
constexpr int SETTLE_FRAMES = 60;          // drawn first: uploads and the driver's first frames
constexpr int MEASURED_FRAMES = 600;       // 10 s

// A game on that platform, started from the title with its script.
struct TWorld {
  TScriptedSdl p;
  TGame g{p};
  explicit TWorld(std::function<void(TScriptedSdl&, int)> script) {
    p.script = std::move(script);
    p.script(p, 0);
    startUp(g);
  }
  void run(long frames) {
    for (long i = 0; i < frames; ++i) framePass(g);
  }
};

struct TSetting {
  int width, height;
  int cores;  // 0: all
  std::unique_ptr<TXServer> server;
  std::string name() const {
    return std::to_string(width) + "x" + std::to_string(height) + "_" +
           (cores ? std::to_string(cores) : std::string("all"));
  }
};

struct TFigures {
  double fps = 0, p99Ms = 0, cpuMs = 0, serverMs = 0;
  int objects = 0;
  bool ok = false;
};

// Runs SETTLE_FRAMES and then MEASURED_FRAMES of `frame`, which presents one.
TFigures measure(const TSetting& setting, const std::function<void()>& frame) {
  for (int i = 0; i < SETTLE_FRAMES; ++i) frame();
  std::vector<int64_t> times{steadyNs()};
  const double cpu = cpuSeconds(), server = serverSeconds(setting.server->pid());
  for (int i = 0; i < MEASURED_FRAMES; ++i) {
    frame();
    times.push_back(steadyNs());
  }
  TFigures f;
  f.cpuMs = (cpuSeconds() - cpu) * 1e3 / MEASURED_FRAMES;
  f.serverMs = (serverSeconds(setting.server->pid()) - server) * 1e3 / MEASURED_FRAMES;
  std::vector<double> intervals;
  for (size_t i = 1; i < times.size(); ++i) {
    intervals.push_back(static_cast<double>(times[i] - times[i - 1]) / 1e6);
  }
  f.fps = MEASURED_FRAMES / (static_cast<double>(times.back() - times.front()) / 1e9);
  f.p99Ms = percentile(intervals, 0.99);
  f.ok = true;
  return f;
}

// The bare window: the same full-screen OpenGL window the platform opens,
// cleared and presented, paced the same way.
TFigures floorFrames(const TSetting& setting) {
  SDL_Window* window = openFloorWindow(setting.width, setting.height);
  if (!window) throw std::runtime_error(SDL_GetError());
  SDL_GL_SetSwapInterval(0);
  TFramePacer pacer;
  return measure(setting, [&] {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    pacer.waitForNextFrame();
    SDL_GL_SwapWindow(window);
    pacer.frameShown();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  });
}

// Measures in a child process, on the setting's X server and cores: the
// world (null: the bare window) goes on from where it is there, not here.
bool refuseOpenGl = false;  // sdl-renderer: the platform draws through SDL's renderer

TFigures inChild(const TSetting& setting, TWorld* world) {
  const std::string name = "petalhum_bench_meadow: " + setting.name();
  return measureInChild<TFigures>(name.c_str(), setting.server->name(), setting.cores, [&] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (refuseOpenGl) setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1);
    if (!world) return floorFrames(setting);
    world->p.button = false;
    world->p.x = TScriptedSdl::STILL_X;
    world->p.y = TScriptedSdl::STILL_Y;
    world->p.script = nullptr;
    world->p.show();
    if (world->p.drawsWithOpenGl() == refuseOpenGl) {
      throw std::runtime_error(refuseOpenGl ? "OpenGL was not refused" : "no OpenGL");
    }
    TFigures f = measure(setting, [world] { framePass(world->g); });
    f.objects = static_cast<int>(world->g.TDO_list.size());
    return f;
  });
}

struct TRow {
  std::string scene, key;
  const TSetting* setting;
  TFigures figures;
};

void printRow(const TRow& row, const TFigures& floor) {
  const TSetting& s = *row.setting;
  const TFigures& f = row.figures;
  char cores[16];
  std::snprintf(cores, sizeof cores, "%s", s.cores ? std::to_string(s.cores).c_str() : "all");
  if (!f.ok) {
    std::printf("  %-24s %5dx%-5d %4s  failed\n", row.scene.c_str(), s.width, s.height, cores);
    return;
  }
  std::printf("  %-24s %5dx%-5d %4s %7.1f %8.2f %9.2f %7.1f %9.2f %8d\n", row.scene.c_str(),
              s.width, s.height, cores, f.fps, f.p99Ms, f.cpuMs,
              floor.cpuMs > 0 ? f.cpuMs / floor.cpuMs : 0.0, f.serverMs, f.objects);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> scenes;
  TScreensAndCores asked;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "sdl-renderer") {
      refuseOpenGl = true;
    } else if (arg == "grown" || (arg.size() > 1 && arg.back() == 'h')) {
      scenes.push_back(arg);
    } else if (!asked.take(arg)) {
      std::fprintf(stderr, "petalhum_bench_meadow: what is %s?\n", arg.c_str());
      return 2;
    }
  }
  auto& [sizes, coreCounts] = asked;
  if (scenes.empty()) scenes = {"grown", "1h", "3h"};
  if (sizes.empty()) sizes = {{1024, 768}, {1920, 1080}};
  if (coreCounts.empty()) coreCounts = {0, 2};

  std::vector<TSetting> settings;
  for (const auto& [w, h] : sizes) {
    for (int cores : coreCounts) {
      TSetting s{w, h, cores, std::make_unique<TXServer>(w, h)};
      if (!s.server->ready()) {
        std::fprintf(stderr, "petalhum_bench_meadow: Xvfb did not start (is it installed?)\n");
        return 1;
      }
      // The X server takes every frame's pixels: on a two-core machine it
      // shares the two cores too.
      if (cores) pinTo(s.server->pid(), cores);
      settings.push_back(std::move(s));
    }
  }

  std::vector<TRow> rows;
  std::vector<TFigures> floors;
  for (const TSetting& s : settings) floors.push_back(inChild(s, nullptr));
  const auto measureAll = [&](const std::string& scene, const std::string& key, TWorld& world) {
    for (const TSetting& s : settings) rows.push_back({scene, key, &s, inChild(s, &world)});
  };
  long hoursGrown = 0;
  std::unique_ptr<TWorld> soak;
  for (const std::string& scene : scenes) {
    if (scene == "grown") {
      TWorld world(TScriptedSdl::holdStill);
      world.run(HOLD_FRAMES);
      measureAll("grown meadow (90 s held)", "grown", world);
      continue;
    }
    const long hours = std::atol(scene.c_str());
    if (!soak || hours < hoursGrown) {
      soak = std::make_unique<TWorld>([](TScriptedSdl& p, int frame) {
        p.button = true;
        p.x = sweptPointerX(frame);
        p.y = sweptPointerY(frame);
      });
      hoursGrown = 0;
    }
    soak->run((hours - hoursGrown) * FRAMES_PER_HOUR);
    hoursGrown = hours;
    measureAll("meadow after " + std::to_string(hours) + " h", scene, *soak);
  }

  std::printf("The meadow drawn by %s under Xvfb, %d frames after %d, picture 1024x768:\n",
              refuseOpenGl ? "SDL's renderer (OpenGL refused)" : "OpenGL", MEASURED_FRAMES,
              SETTLE_FRAMES);
  std::printf("  %-24s %11s %4s %7s %8s %9s %7s %9s %8s\n", "scene", "screen", "cores", "fps",
              "p99 ms", "CPU ms/f", "x floor", "X srv ms", "objects");
  for (size_t i = 0; i < settings.size(); ++i) {
    printRow({"floor: bare window", "floor", &settings[i], floors[i]}, floors[i]);
  }
  for (const TRow& row : rows) {
    const size_t at = static_cast<size_t>(row.setting - settings.data());
    printRow(row, floors[at]);
  }
  std::printf("\n");
  for (size_t i = 0; i < settings.size(); ++i) {
    std::printf("meadow_floor_%s_cpu_ms %.2f\n", settings[i].name().c_str(), floors[i].cpuMs);
  }
  for (const TRow& row : rows) {
    const TFigures& f = row.figures;
    const std::string key = "meadow_" + row.key + "_" + row.setting->name();
    std::printf("%s_fps %.1f\n%s_p99_ms %.2f\n%s_cpu_ms %.2f\n%s_objects %d\n", key.c_str(),
                f.fps, key.c_str(), f.p99Ms, key.c_str(), f.cpuMs, key.c_str(), f.objects);
  }
  bool ok = true;
  for (const TRow& row : rows) ok = ok && row.figures.ok;
  return ok ? 0 : 1;
}
