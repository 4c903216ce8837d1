// Frame pacing by the clock, on a clock of the test's own.
#include <gtest/gtest.h>

#include <vector>

#include "sdl_pacing.h"

namespace {

constexpr int64_t MS = 1'000'000;
constexpr int64_t TICK = 10'000;  // each look at the fake clock moves it 10 us on
constexpr double FRAME_MS = 1000.0 / 60;

// A pacer on a fake clock: looking at the clock and sleeping move it on; a
// sleep can be made to oversleep once, as when the machine stalls in it.
struct TPacedRun {
  int64_t now = 123 * MS;  // anywhere: the timetable starts at the first frame
  int64_t oversleep = 0;
  std::vector<int64_t> sleeps;
  TFramePacer pacer{[this] { return now += TICK; }, [this](int64_t ns) {
                      sleeps.push_back(ns);
                      now += ns + oversleep;
                      oversleep = 0;
                    }};

  // Does `workMs` of work, waits for the frame and hands it over, which takes
  // `showMs`; returns when it was shown, in ns.
  int64_t frameNs(double workMs, double showMs = 0) {
    now += static_cast<int64_t>(workMs * MS);
    pacer.waitForNextFrame();
    now += static_cast<int64_t>(showMs * MS);
    pacer.frameShown();
    return now;
  }
  // The same in ms.
  double frame(double workMs, double showMs = 0) {
    return static_cast<double>(frameNs(workMs, showMs)) / MS;
  }
};

TEST(PacingTest, FramesAreDueASixtiethOfASecondApart) {
  const int64_t due[] = {0, 16'666'666, 33'333'333, 50'000'000, 66'666'666, 83'333'333, 100'000'000};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(TFramePacer::dueNs(n), due[n]) << "frame " << n;
  EXPECT_EQ(TFramePacer::dueNs(60), 1'000'000'000);
  EXPECT_EQ(TFramePacer::dueNs(180), 3'000'000'000);
  EXPECT_EQ(TFramePacer::dueNs(216'000), 3600'000'000'000) << "an hour of frames";
}

TEST(PacingTest, FirstFrameGoesAtOnceAndTheTimetableStartsAtIt) {
  TPacedRun run;
  const double opened = static_cast<double>(run.now) / MS;
  const double first = run.frame(300);  // the title picture takes a while to load
  EXPECT_NEAR(first - opened, 300.0, 0.05) << "the first frame waits for nothing";
  EXPECT_TRUE(run.sleeps.empty());
  double previous = first;
  for (int n = 1; n <= 11; ++n) {
    const double came = run.frame(1);
    EXPECT_NEAR(came - previous, FRAME_MS, 0.05) << "title frame " << n << " after the first";
    previous = came;
  }
  run.pacer.restart();
  const double again = run.frame(100);
  EXPECT_NEAR(again - previous, 100.0, 0.05) << "after a restart the next frame goes at once";
  EXPECT_NEAR(run.frame(1) - again, FRAME_MS, 0.05) << "and the timetable starts at it";
}

TEST(PacingTest, FramesComeOnTimeWhateverTheWorkAndTheWaitIsMostlySlept) {
  TPacedRun run;
  const int64_t start = run.frameNs(0);
  for (int n = 1; n <= 180; ++n) {
    const int workMs = (n * 7) % 15;  // 0 to 14 ms
    const int64_t before = run.now + workMs * MS;
    const size_t sleepsBefore = run.sleeps.size();
    const int64_t came = run.frameNs(workMs);
    const int64_t due = start + TFramePacer::dueNs(n);
    EXPECT_GE(came, due) << "frame " << n << " after " << workMs << " ms of work";
    EXPECT_LT(came, due + 50'000) << "frame " << n << " after " << workMs << " ms of work";
    // Slept all but the last millisecond of the wait.
    ASSERT_EQ(run.sleeps.size(), sleepsBefore + 1) << "frame " << n;
    EXPECT_NEAR(static_cast<double>(run.sleeps.back() - (due - before - MS)) / MS, 0, 0.05)
        << "frame " << n;
  }
  EXPECT_NEAR(static_cast<double>(run.frameNs(0) - start) / MS, 181 * FRAME_MS, 0.05)
      << "exactly 60 frames a second";
}

// Late in the work before the wait (a slow frame, a stall), in the wait
// itself (the machine stopped while the program slept) or in the hand-over:
// the late frame goes at once, the next a whole frame after it, and those
// after keep the spacing.
TEST(PacingTest, LateFrameGoesAtOnceAndTheNextComesAWholeFrameAfterIt) {
  struct TCase {
    const char* name;
    double workMs;       // before the late frame's wait
    double oversleepMs;  // in that wait
    double showMs;       // handing it over
    double lateMs;       // how late it was shown
  };
  const TCase cases[] = {
      {"a slow frame", 25, 0, 0, 8.33},
      {"a frame late by half a frame", 2 + FRAME_MS * 1.5, 0, 0, FRAME_MS / 2 + 2},
      {"a stall of 80 ms in the work", 82, 0, 0, 65.33},
      {"a stall of two seconds in the work", 2002, 0, 0, 1985.33},
      {"a stall of 80 ms in the sleep", 2, 80, 0, 79},
      {"a sleep that overslept by 3 ms", 2, 3, 0, 2},
      {"a stall of 80 ms in the hand-over", 2, 0, 80, 80},
      {"a hand-over of 2 ms", 2, 0, 2, 2},
  };
  for (const TCase& c : cases) {
    TPacedRun run;
    run.frame(0);
    double previous = 0;
    for (int n = 1; n <= 10; ++n) previous = run.frame(2);
    run.oversleep = static_cast<int64_t>(c.oversleepMs * MS);
    const double late = run.frame(c.workMs, c.showMs);
    EXPECT_NEAR(late - previous, FRAME_MS + c.lateMs, 0.05) << c.name << ": the late frame";
    for (int n = 1; n <= 60; ++n) {
      const double came = run.frame(n == 1 ? 15 : 2);
      EXPECT_NEAR(came - late, static_cast<double>(TFramePacer::dueNs(n)) / MS, 0.05)
          << c.name << ": frame " << n << " after the late one";
    }
  }
}

// Shown a little after its time (the hand-over takes a while, the spin came
// back late): not late, and the frames after keep to the timetable.
TEST(PacingTest, FrameShownWithinTheToleranceKeepsTheTimetable) {
  struct TCase {
    const char* name;
    double oversleepMs, showMs, afterMs;
  };
  const TCase cases[] = {
      {"a hand-over of 1 ms", 0, 1, 1},
      {"a sleep that overslept by 1.5 ms", 1.5, 0, 0.5},
      {"both", 1.5, 0.9, 1.4},
  };
  for (const TCase& c : cases) {
    TPacedRun run;
    const double start = run.frame(0);
    for (int n = 1; n <= 10; ++n) run.frame(2);
    run.oversleep = static_cast<int64_t>(c.oversleepMs * MS);
    const double shown = run.frame(2, c.showMs);
    EXPECT_NEAR(shown - start, 11 * FRAME_MS + c.afterMs, 0.05) << c.name;
    const double next = run.frame(2);
    EXPECT_NEAR(next - start, 12 * FRAME_MS, 0.05) << c.name << ": back on the timetable";
    EXPECT_GT(next - shown, FRAME_MS - static_cast<double>(TFramePacer::LATE_NS) / MS) << c.name;
  }
}

}  // namespace
