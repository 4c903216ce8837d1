// Frame pacing by the clock.
#include "sdl_pacing.h"

#include <chrono>
#include <thread>

// Counts from the steady clock's own epoch, so only differences between two readings mean
// anything.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

void sleepNs(int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

}  // namespace

// An empty function falls back to the real clock or sleep, so a test may replace either one alone.
TFramePacer::TFramePacer(TNow now, TSleep sleep)
    : now_(now ? std::move(now) : TNow(steadyNs)),
      sleep_(sleep ? std::move(sleep) : TSleep(sleepNs)) {}

void TFramePacer::startAt(int64_t ns) {
  started_ = true;
  startNs_ = ns;
  frame_ = 0;
}

void TFramePacer::waitForNextFrame() {
  if (!started_) return;
  ++frame_;
  // For example, frame 1 is due 16,666,666 ns after startNs_, and frame 3 is due 50,000,000 ns
  // after it.
  const int64_t due = startNs_ + dueNs(frame_);
  int64_t now = now_();
  // The sleep stops SPIN_NS short of the due time, since a sleep may overrun; the clock is spun
  // for the rest.
  if (due - now > SPIN_NS) {
    sleep_(due - now - SPIN_NS);
    now = now_();
  }
  while (now < due) now = now_();
}

void TFramePacer::frameShown() {
  const int64_t now = now_();
  // If timing has not started, or this frame came more than LATE_NS past its due time, this frame
  // becomes frame 0 of a new timetable.
  if (!started_ || now - (startNs_ + dueNs(frame_)) > LATE_NS) {
    startAt(now);
    return;
  }
  // Keep the numbers small over a long run: every 60 frames is exactly 1 s.
  if (frame_ == 60) {
    // dueNs(60) is exactly 1,000,000,000 ns, so moving the start forward 1 s keeps every later due
    // time the same.
    startNs_ += 1'000'000'000;
    frame_ = 0;
  }
}

TFrameTrace& TFrameTrace::none() {
  // A single shared instance, made on first use.
  static TFrameTrace nothing;
  return nothing;
}
