// Frame pacing by the clock: 60 frames per second, 1/60 s apart to the
// nanosecond, for displays whose vertical blank does not come 60 times a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

// The steady clock, in ns.
int64_t steadyNs();

class TFramePacer {
 public:
  using TNow = std::function<int64_t()>;           // a steady clock, ns
  using TSleep = std::function<void(int64_t ns)>;  // sleeps at least this long

  static constexpr int64_t SPIN_NS = 1'000'000;    // the last stretch is spun, not slept
  static constexpr int64_t GIVE_UP_NS = 100'000'000;  // later than this: a new schedule

  // The real clock and sleep unless a test gives its own.
  explicit TFramePacer(TNow now = {}, TSleep sleep = {});

  // When frame n (counted from 1) is due, in ns after the schedule's start:
  // n / 60 s, rounded down, so that every 60 frames take exactly 1 s.
  static int64_t dueNs(int64_t frame) { return frame * 1'000'000'000 / 60; }

  void restart();  // the schedule starts now
  // Returns when the next frame is due: sleeps most of the wait and spins
  // the rest. A frame that comes late is not waited for, and the ones after
  // it come sooner, so the count holds at 60 a second; one that is far too
  // late (the machine stalled) starts a new schedule instead of a burst.
  void waitForNextFrame();

 private:
  TNow now_;
  TSleep sleep_;
  int64_t startNs_ = 0;
  int64_t frame_ = 0;
};

// Timestamps for the start-up and pacing benchmarks (bench/program/). With
// PETALHUM_TRACE_FRAMES=<path> in the environment, each event writes a line
// "<what> <ns>" to <path>, ns on the steady clock (CLOCK_MONOTONIC on Linux,
// so another process can compare); otherwise nothing is written.
class TFrameTrace {
 public:
  TFrameTrace();  // opens the file and writes "trace <now>"
  ~TFrameTrace();
  TFrameTrace(const TFrameTrace&) = delete;
  TFrameTrace& operator=(const TFrameTrace&) = delete;

  bool on() const { return file_ != nullptr; }
  void mark(const char* what, const char* detail = "");  // "<what>[ detail] <now>"
  void present();  // "present <now>", after a frame has been handed to the display

 private:
  std::FILE* file_ = nullptr;
};
