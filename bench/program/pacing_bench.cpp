// Frame pacing of the real program: `petalhum` (its benchmarks' build,
// petalhum_traced, which writes the frame trace) on an X server of the
// benchmark's own (Xvfb has no vertical blank, so the platform paces by the
// clock): the intervals between its first title frames; then, with the
// title left with Space and the meadow run for a second, the intervals
// between presented frames over 600 frames; then the intervals after each of
// a few stalls (the program stopped with SIGSTOP for 80 ms and let go on), which
// must not come in a burst to catch up. Escape ends it. Also the peak memory
// after the 600 frames.
//
//   petalhum_bench_pacing [frames]   (default 600)
//
// Ends with "figure value" lines for tools/bench.sh.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "program_run.h"

namespace {

constexpr size_t FADE_FRAMES = 34;
constexpr size_t SETTLE_FRAMES = 60;  // the meadow's first second, sheets just loaded
constexpr double TIMEOUT_S = 30;
constexpr size_t TITLE_INTERVALS = 11;  // between the first title frames
constexpr int STALLS = 5;
constexpr double STALL_S = 0.08;
constexpr size_t AFTER_STALL = 30;  // frames watched after each stall
constexpr size_t SHOWN_AFTER_STALL = 6;

double intervalMs(const std::vector<int64_t>& times, size_t i) {
  return static_cast<double>(times[i] - times[i - 1]) / 1e6;
}

std::string listed(const std::vector<double>& values) {
  std::string text;
  for (double value : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%.1f", text.empty() ? "" : " ", value);
    text += number;
  }
  return text;
}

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

    // Stalls: the interval that spans each, and those after it.
    std::vector<double> afterStalls, spans;
    std::vector<std::vector<double>> shownAfter;
    for (int stall = 0; stall < STALLS; ++stall) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const size_t stopped = game.stall(STALL_S);  // frames presented before the stop
      if (!game.waitForPresents(stopped + AFTER_STALL + 1, TIMEOUT_S)) {
        throw std::runtime_error("petalhum stopped presenting frames after a stall: " +
                                 game.errors());
      }
      const std::vector<int64_t> times = game.presents();
      spans.push_back(intervalMs(times, stopped));
      shownAfter.emplace_back();
      for (size_t i = stopped + 1; i <= stopped + AFTER_STALL; ++i) {
        afterStalls.push_back(intervalMs(times, i));
        if (i <= stopped + SHOWN_AFTER_STALL) shownAfter.back().push_back(intervalMs(times, i));
      }
    }
    server.tap("Escape");
    const int exitStatus = game.waitExit(5);

    const std::vector<int64_t> times = game.presents();
    std::vector<double> intervals;
    for (size_t i = first; i < first + frames; ++i) {
      intervals.push_back(static_cast<double>(times[i + 1] - times[i]) / 1e6);
    }
    const double total = static_cast<double>(times[first + frames] - times[first]) / 1e9;
    const double slowest = percentile(intervals, 1), quickest = percentile(intervals, 0);
    std::vector<double> title;
    for (size_t i = 1; i <= TITLE_INTERVALS; ++i) title.push_back(intervalMs(times, i));
    std::printf("The first %zu intervals between title frames, ms: %s\n", TITLE_INTERVALS,
                listed(title).c_str());
    std::printf("Frame intervals of petalhum in the meadow under Xvfb, %zu frames, ms:\n", frames);
    std::printf("  median %.3f, 1st percentile %.3f, 99th percentile %.3f, min %.3f, max %.3f\n",
                median(intervals), percentile(intervals, 0.01), percentile(intervals, 0.99),
                quickest, slowest);
    std::printf("  %zu frames in %.4f s; exit status after Escape %d\n", frames, total, exitStatus);
    std::printf("Peak memory after %.1f s in the meadow: %.1f MB\n",
                static_cast<double>(SETTLE_FRAMES + frames) / 60, peakMb);
    std::printf("After %d stalls of %.0f ms (SIGSTOP, SIGCONT), the next %zu intervals, ms:\n",
                STALLS, STALL_S * 1e3, AFTER_STALL);
    for (int stall = 0; stall < STALLS; ++stall) {
      std::printf("  stall %d: spanned by %.1f; then %s ...\n", stall + 1,
                  spans[static_cast<size_t>(stall)],
                  listed(shownAfter[static_cast<size_t>(stall)]).c_str());
    }
    std::printf("  after the stalls: min %.3f, median %.3f, max %.3f\n",
                percentile(afterStalls, 0), median(afterStalls), percentile(afterStalls, 1));
    std::printf(
        "\npacing_median_ms %.3f\npacing_p99_ms %.3f\npacing_max_ms %.3f\n"
        "pacing_total_s %.4f\npacing_frames %zu\nmeadow_peak_mb %.1f\n"
        "pacing_title_min_ms %.3f\npacing_after_stall_min_ms %.3f\n",
        median(intervals), percentile(intervals, 0.99), slowest, total, frames, peakMb,
        percentile(title, 0), percentile(afterStalls, 0));
    status = exitStatus == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "petalhum_bench_pacing: %s\n", error.what());
    status = 1;
  }
  std::system((std::string("rm -rf ") + workDir).c_str());
  return status;
}
