// Start-up of the real program: from the fork that starts `petalhum` (its
// benchmarks' build, petalhum_traced, which writes the frame trace) to its
// first presented title frame, on an X server of the benchmark's own, with
// the stages the platform's frame trace marks on the way; the peak memory at
// the title; and whether the music is already sounding when the title first
// shows (from the sound captured by SDL's disk audio driver).
//
// For comparison it times, the same way, a bare program that opens the same
// full-screen OpenGL window and presents one cleared frame: the floor that
// SDL and the OpenGL driver set on this machine.
//
//   petalhum_bench_startup [runs [program]]   (default 10 of each, alternating;
//                                             the petalhum_traced of this build)
//
// Needs Xvfb; runs its own. Ends with "figure value" lines for tools/bench.sh.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "embedded.h"
#include "figures.h"
#include "floor_window.h"
#include "program_run.h"
#include "sound.h"

namespace {

constexpr double FRAME_TIMEOUT_S = 20;
constexpr double TITLE_SETTLE_S = 0.5;  // at the title this long before memory is read
constexpr double OUTPUT_RATE = 44100;
constexpr double MIX_BUFFER_MS = 1024 / 44.1;  // the mixer takes a new sound at its next buffer

// The floor: the same window and context the platform asks for, one cleared frame.
int floorProgram() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_Window* window = openFloorWindow(1024, 768);
  if (!window) return 1;
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  if (std::FILE* trace = std::fopen(std::getenv("PETALHUM_TRACE_FRAMES"), "w")) {
    std::fprintf(trace, "present %lld\n", static_cast<long long>(monotonicNs()));
    std::fclose(trace);
  }
  SDL_Delay(10000);  // until the benchmark ends it
  return 0;
}

// Frames of silence at the start of the music.
size_t musicLeadIn() {
  TSound music;
  music.name = "track1.ogg";
  decodeOgg(embeddedAsset("track1.ogg"), music);
  return firstSoundFrame(music.samples);
}

double ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

struct TStartup {
  double firstFrameMs = 0;
  std::vector<std::pair<std::string, double>> marks;  // stage: ms after the fork
  double titlePeakMb = 0;
  double musicOnsetMs = 0;  // when the music began sounding, ms after the first title frame
  bool musicHeard = false;
};

TStartup startGame(const TXServer& server, const std::string& exe, const std::string& workDir,
                   size_t leadIn, int run) {
  TGameRun game(server, exe, workDir, "startup-" + std::to_string(run));
  if (!game.waitForPresents(1, FRAME_TIMEOUT_S)) {
    throw std::runtime_error("petalhum showed no frame: " + game.errors());
  }
  TStartup s;
  int64_t firstFrame = 0, audioOpen = 0;
  for (const TTraceLine& line : game.trace()) {
    if (line.what == "present") {
      firstFrame = line.ns;
      break;
    }
    s.marks.emplace_back(line.what, ms(line.ns - game.startNs()));
    if (line.what == "display") audioOpen = line.ns;  // the audio opens last in openDisplay
  }
  s.firstFrameMs = ms(firstFrame - game.startNs());
  std::this_thread::sleep_for(std::chrono::duration<double>(TITLE_SETTLE_S));
  s.titlePeakMb = static_cast<double>(game.peakBytes()) / 1e6;
  const size_t heard = firstSoundFrame(game.sound());
  s.musicHeard = heard != SIZE_MAX && heard >= leadIn;
  if (s.musicHeard) {
    const double onset = ms(audioOpen) + static_cast<double>(heard - leadIn) / OUTPUT_RATE * 1e3;
    s.musicOnsetMs = onset - ms(firstFrame);
  }
  return s;
}

double startFloor(const TXServer& server, const std::string& self, const std::string& workDir,
                  int run) {
  TGameRun floor(server, self, workDir, "floor-" + std::to_string(run), {.args = {"--floor"}});
  if (!floor.waitForPresents(1, FRAME_TIMEOUT_S)) {
    throw std::runtime_error("the bare OpenGL window showed no frame: " + floor.errors());
  }
  return ms(floor.presents()[0] - floor.startNs());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--floor") return floorProgram();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string program = argc > 2 ? argv[2] : PETALHUM_EXE;
  char workDir[] = "/tmp/petalhum-startup-XXXXXX";
  if (!mkdtemp(workDir)) return 1;
  try {
    const size_t leadIn = musicLeadIn();
    TXServer server;
    if (!server.ready()) throw std::runtime_error("Xvfb did not start (is it installed?)");
    std::vector<TStartup> starts;
    std::vector<double> floors, firstFrames, peaks, onsets;
    std::vector<std::pair<std::string, std::vector<double>>> marks;  // in the order reached
    int heard = 0;
    for (int run = 0; run < runs; ++run) {
      floors.push_back(startFloor(server, "/proc/self/exe", workDir, run));
      const TStartup s = startGame(server, program, workDir, leadIn, run);
      firstFrames.push_back(s.firstFrameMs);
      peaks.push_back(s.titlePeakMb);
      for (const auto& [what, at] : s.marks) {
        auto stage = std::find_if(marks.begin(), marks.end(),
                                  [&](const auto& m) { return m.first == what; });
        if (stage == marks.end()) stage = marks.insert(marks.end(), {what, {}});
        stage->second.push_back(at);
      }
      if (s.musicHeard) {
        heard += s.musicOnsetMs <= MIX_BUFFER_MS;
        onsets.push_back(s.musicOnsetMs);
      }
    }
    std::printf("Start-up of petalhum to its first title frame, %d runs, ms after the fork:\n",
                runs);
    std::printf("  %-34s %8s\n", "stage reached", "median");
    for (const auto& [what, at] : marks) std::printf("  %-34s %8.1f\n", what.c_str(), median(at));
    std::printf("  %-34s %8.1f  (min %.1f, max %.1f)\n", "first title frame presented",
                median(firstFrames), percentile(firstFrames, 0), percentile(firstFrames, 1));
    std::printf("  %-34s %8.1f  (min %.1f, max %.1f)\n", "floor: bare OpenGL window, 1 frame",
                median(floors), percentile(floors, 0), percentile(floors, 1));
    std::printf(
        "Music sounding at the first title frame in %d of %d runs; onset %.1f ms after "
        "it (median; the mixer takes a sound at its next %.1f ms buffer)\n",
        heard, runs, median(onsets), MIX_BUFFER_MS);
    std::printf("Peak memory at the title: %.1f MB (median)\n", median(peaks));
    std::printf(
        "\nstartup_ms %.1f\nstartup_min_ms %.1f\nfloor_ms %.1f\nmusic_runs %d/%d\n"
        "music_onset_ms %.1f\ntitle_peak_mb %.1f\n",
        median(firstFrames), percentile(firstFrames, 0), median(floors), heard, runs,
        median(onsets), median(peaks));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "petalhum_bench_startup: %s\n", error.what());
    return 1;
  }
  std::system((std::string("rm -rf ") + workDir).c_str());
  return 0;
}
