// Frame pacing by the clock, on a clock of the test's own.
#include <gtest/gtest.h>

#include <vector>

#include "sdl_pacing.h"

namespace {

constexpr int64_t MS = 1'000'000;
constexpr int64_t TICK = 10'000;  // each look at the fake clock moves it 10 us on

// A pacer on a fake clock: looking at the clock and sleeping move it on.
struct TPacedRun {
  int64_t now = 0;
  std::vector<int64_t> sleeps;
  TFramePacer pacer{[this] { return now += TICK; }, [this](int64_t ns) {
                      sleeps.push_back(ns);
                      now += ns;
                    }};
  int64_t start = now;  // the schedule's start, read after the pacer's first look

  // Does `workMs` of work, waits for the frame; returns when it came, in ms after the start.
  double frame(double workMs) {
    now += static_cast<int64_t>(workMs * MS);
    pacer.waitForNextFrame();
    return static_cast<double>(now - start) / MS;
  }
};

TEST(PacingTest, FramesAreDueASixtiethOfASecondApart) {
  const int64_t due[] = {0, 16'666'666, 33'333'333, 50'000'000, 66'666'666, 83'333'333, 100'000'000};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(TFramePacer::dueNs(n), due[n]) << "frame " << n;
  EXPECT_EQ(TFramePacer::dueNs(60), 1'000'000'000);
  EXPECT_EQ(TFramePacer::dueNs(180), 3'000'000'000);
  EXPECT_EQ(TFramePacer::dueNs(216'000), 3600'000'000'000) << "an hour of frames";
}

TEST(PacingTest, FramesComeOnTimeWhateverTheWorkAndTheWaitIsMostlySlept) {
  TPacedRun run;
  for (int n = 1; n <= 180; ++n) {
    const double work = (n * 7) % 15;  // 0 to 14 ms
    const double before = static_cast<double>(run.now - run.start) / MS + work;
    const size_t sleepsBefore = run.sleeps.size();
    const double came = run.frame(work);
    const double due = static_cast<double>(TFramePacer::dueNs(n)) / MS;
    EXPECT_GE(came, due) << "frame " << n << " after " << work << " ms of work";
    EXPECT_LT(came, due + 0.05) << "frame " << n << " after " << work << " ms of work";
    // Slept all but the last millisecond of the wait.
    ASSERT_EQ(run.sleeps.size(), sleepsBefore + 1) << "frame " << n;
    EXPECT_NEAR(static_cast<double>(run.sleeps.back()) / MS, due - before - 1.0, 0.05)
        << "frame " << n;
  }
}

TEST(PacingTest, LateFrameIsNotWaitedForAndTheScheduleHolds) {
  TPacedRun run;
  for (int n = 1; n <= 5; ++n) run.frame(2);
  const double late = run.frame(25);  // due at 100 ms, work ends at 108.3
  EXPECT_GT(late, 100.0);
  EXPECT_LT(late, 108.4) << "a late frame comes at once";
  EXPECT_NEAR(run.frame(2), 116.67, 0.05) << "the next one is due as if none were late";
  double came = 0;
  for (int n = 8; n <= 60; ++n) came = run.frame(2);
  EXPECT_NEAR(came, 1000.0, 0.05) << "60 frames in one second";
}

TEST(PacingTest, StallStartsANewScheduleInsteadOfABurst) {
  TPacedRun run;
  for (int n = 1; n <= 10; ++n) run.frame(2);
  const double stalled = run.frame(500);
  EXPECT_NEAR(stalled, 666.67, 0.1) << "the stalled frame comes at once";
  double previous = stalled;
  for (int n = 1; n <= 30; ++n) {
    const double came = run.frame(1);
    EXPECT_GE(came - previous, 15.9) << "frame " << n << " after the stall";
    previous = came;
  }
  EXPECT_NEAR(previous - stalled, 500.0, 0.1) << "30 frames in half a second after the stall";
}

}  // namespace
