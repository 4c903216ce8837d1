// Frame pacing by the clock: 60 frames per second, 16, 17 and 17 ms apart,
// for displays whose vertical blank does not come 60 times a second.
#pragma once

#include <cstdint>
#include <functional>

class TFramePacer {
 public:
  using TNow = std::function<int64_t()>;           // a steady clock, ns
  using TSleep = std::function<void(int64_t ns)>;  // sleeps at least this long

  static constexpr int64_t SPIN_NS = 1'000'000;    // the last stretch is spun, not slept
  static constexpr int64_t GIVE_UP_NS = 100'000'000;  // later than this: a new schedule

  // The real clock and sleep unless a test gives its own.
  explicit TFramePacer(TNow now = {}, TSleep sleep = {});

  // When frame n (counted from 1) is due, in ms after the schedule's start:
  // 16, 33, 50, 66 ... so that every 3 frames take exactly 50 ms.
  static int64_t dueMs(int64_t frame) { return frame * 50 / 3; }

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
