// Frame pacing of the real program: `petalhum` on an X server of the
// benchmark's own (Xvfb has no vertical blank, so the platform paces by the
// clock), the title left with Space, and then, once the meadow has run a
// second, the intervals between presented frames over 600 frames; Escape
// ends it. Also the peak memory after that.
//
//   petalhum_bench_pacing [frames]   (default 600)
//
// Ends with "figure value" lines for tools/bench.sh.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "figures.h"
#include "program_run.h"

namespace {

constexpr size_t FADE_FRAMES = 34;
constexpr size_t SETTLE_FRAMES = 60;  // the meadow's first second, sheets just loaded
constexpr double TIMEOUT_S = 30;

}  // namespace

int main(int argc, char** argv) {
  const size_t frames = argc > 1 ? static_cast<size_t>(std::max(2, std::atoi(argv[1]))) : 600;
  char workDir[] = "/tmp/petalhum-pacing-XXXXXX";
  if (!mkdtemp(workDir)) return 1;
  int status = 0;
  try {
    TXServer server;
    if (!server.ready()) throw std::runtime_error("Xvfb did not start (is it installed?)");
    TGameRun game(server, PETALHUM_EXE, workDir, "pacing");
    if (!game.waitForPresents(1, TIMEOUT_S)) {
      throw std::runtime_error("petalhum showed no frame: " + game.errors());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t atSpace = game.presents().size();
    server.tap("space");
    const size_t first = atSpace + FADE_FRAMES + SETTLE_FRAMES;
    if (!game.waitForPresents(first + frames + 1, TIMEOUT_S + static_cast<double>(frames) / 60)) {
      throw std::runtime_error("petalhum stopped presenting frames: " + game.errors());
    }
    const double peakMb = static_cast<double>(game.peakBytes()) / 1e6;
    server.tap("Escape");
    const int exitStatus = game.waitExit(5);

    const std::vector<int64_t> times = game.presents();
    std::vector<double> intervals;
    for (size_t i = first; i < first + frames; ++i) {
      intervals.push_back(static_cast<double>(times[i + 1] - times[i]) / 1e6);
    }
    const double total = static_cast<double>(times[first + frames] - times[first]) / 1e9;
    const double slowest = percentile(intervals, 1), quickest = percentile(intervals, 0);
    std::printf("Frame intervals of petalhum in the meadow under Xvfb, %zu frames, ms:\n", frames);
    std::printf("  median %.3f, 1st percentile %.3f, 99th percentile %.3f, min %.3f, max %.3f\n",
                median(intervals), percentile(intervals, 0.01), percentile(intervals, 0.99),
                quickest, slowest);
    std::printf("  %zu frames in %.4f s; exit status after Escape %d\n", frames, total, exitStatus);
    std::printf("Peak memory after %.1f s in the meadow: %.1f MB\n",
                static_cast<double>(SETTLE_FRAMES + frames) / 60, peakMb);
    std::printf(
        "\npacing_median_ms %.3f\npacing_p99_ms %.3f\npacing_max_ms %.3f\n"
        "pacing_total_s %.4f\npacing_frames %zu\nmeadow_peak_mb %.1f\n",
        median(intervals), percentile(intervals, 0.99), slowest, total, frames, peakMb);
    status = exitStatus == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "petalhum_bench_pacing: %s\n", error.what());
    status = 1;
  }
  std::system((std::string("rm -rf ") + workDir).c_str());
  return status;
}
