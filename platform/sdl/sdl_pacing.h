// Frame pacing by the clock: 60 frames per second, 1/60 s apart to the
// nanosecond, for displays whose vertical blank does not come 60 times a second.
#pragma once

#include <cstdint>
#include <functional>

// The steady clock, in ns.
int64_t steadyNs();

class TFramePacer {
 public:
  using TNow = std::function<int64_t()>;           // a steady clock, ns
  using TSleep = std::function<void(int64_t ns)>;  // sleeps at least this long

  static constexpr int64_t SPIN_NS = 1'000'000;  // the last stretch is spun, not slept
  // A frame shown later than this after its time is late. Handing a frame
  // over takes about half of it on an idle machine; no frame comes sooner
  // than 1/60 s less this after the one before.
  static constexpr int64_t LATE_NS = 1'500'000;

  // The real clock and sleep unless a test gives its own.
  explicit TFramePacer(TNow now = {}, TSleep sleep = {});

  // When frame n is due, in ns after the frame that started the timetable:
  // n / 60 s, rounded down, so that every 60 frames take exactly 1 s.
  static int64_t dueNs(int64_t frame) { return frame * 1'000'000'000 / 60; }

  // The next frame goes at once and starts a new timetable.
  void restart() { started_ = false; }
  // Before a frame is handed to the display: returns when it is due,
  // sleeping most of the wait and spinning the rest; at once when it is late.
  void waitForNextFrame();
  // After it was handed over. The game counts time in frames, so frames
  // never hurry to make up for one that was shown late (a slow frame, a
  // machine that stalled, even in the hand-over): the timetable starts again
  // from the late frame, and the next comes a whole frame after it.
  void frameShown();

 private:
  void startAt(int64_t ns);

  TNow now_;
  TSleep sleep_;
  bool started_ = false;
  int64_t startNs_ = 0;
  int64_t frame_ = 0;  // the frame handed over now, counted from the timetable's start
};

// Timestamps for the start-up and pacing benchmarks (bench/program/): the
// platform marks each stage of its start-up and each frame it presents. The
// program as shipped keeps no trace (none()); the benchmarks' build of it
// writes one to a file (sdl_trace_file.h).
class TFrameTrace {
 public:
  virtual ~TFrameTrace() = default;
  virtual void mark(const char* /*what*/, const char* /*detail*/ = "") {}
  void present() { mark("present"); }  // after a frame has been handed to the display

  static TFrameTrace& none();  // marks nothing
};
