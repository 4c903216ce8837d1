// The drawing step: projection through the camera, scale and mirroring, the
// cell drawn, nothing at or behind the camera, and the flip hold of facing.
#include <gtest/gtest.h>

#include <map>

#include "fixture.h"

namespace {

// The one cell drawn in the last step and the scale in force for it.
struct TDrawn {
  bool drawn = false;
  float scaleX = 0, scaleY = 0, x = 0, y = 0;
  int cell = 0;
};

TDrawn drawnIn(const TScriptedPlatform& p) {
  TDrawn d;
  for (const TCall& c : p.calls) {
    if (c.op == TOp::SetScale) {
      d.scaleX = c.a;
      d.scaleY = c.b;
    }
    if (c.op == TOp::DrawCell) {
      d.drawn = true;
      d.x = c.a;
      d.y = c.b;
      d.cell = c.i;
    }
  }
  return d;
}

// Facing as the screen shows it: a mirrored cell has a negative x scale.
int shownFacing(const TScriptedPlatform& p) { return drawnIn(p).scaleX < 0 ? 1 : 0; }

}  // namespace

TEST(DrawStep, ProjectsThroughTheCameraAtEightUnitsPerPixel) {
  struct TCase {
    float cameraX, cameraZ;
    float x, y, z;
    float xv;  // < 0: mirrored
    bool drawn;
    float scaleX, scaleY, screenX, screenY;
  };
  const TCase cases[] = {
      // 400 units ahead: 8 times the cell; +x lies left, the ground below.
      {0, 0, 0, 96, -400, 0, true, 8, 8, 0, 0},
      {0, 0, 100, 0, -400, 0, true, 8, 8, -100, 96},
      {0, 0, 100, 0, -400, -1, true, -8, 8, -100, 96},
      // 3200 ahead: once; 6400 ahead: half.
      {0, 0, 100, 0, -3200, 0, true, 1, 1, -12.5f, 12},
      {0, 0, -50, 196, -6400, 0, true, 0.5f, 0.5f, 3.125f, -6.25f},
      // One unit ahead: 3200 times, 400 times the offset, nothing limits it.
      {0, 0, 10, 0, -1, 0, true, 3200, 3200, -4000, 38400},
      // The camera moved: only the offsets count.
      {1000, -2000, 1100, 0, -2400, 0, true, 8, 8, -100, 96},
      {1000, -2000, 900, 96, -2800, 1, true, 4, 4, 50, 0},
      // At the camera's z and behind it: not drawn.
      {0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0},
      {1000, -2000, 0, 0, -2000, 0, false, 0, 0, 0, 0},
      {0, 0, 0, 0, 50, 0, false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    TWorld w;
    w.g.cameraX = c.cameraX;
    w.g.cameraZ = c.cameraZ;
    TDO& o = w.place(KIND_STILL, c.x, c.y, c.z);
    o.xv = c.xv;
    w.step();
    const TDrawn d = drawnIn(w.p);
    std::ostringstream in;
    in << "camera (" << c.cameraX << ", 96, " << c.cameraZ << "), object (" << c.x << ", " << c.y
       << ", " << c.z << ") xv " << c.xv;
    ASSERT_EQ(d.drawn, c.drawn) << in.str();
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(d.scaleX, c.scaleX) << in.str();
    EXPECT_FLOAT_EQ(d.scaleY, c.scaleY) << in.str();
    EXPECT_FLOAT_EQ(d.x, c.screenX) << in.str();
    EXPECT_FLOAT_EQ(d.y, c.screenY) << in.str();
  }
}

TEST(DrawStep, DrawsFramePlusFrameOffsetOfItsSheet) {
  TWorld w;
  TDO& o = w.place(KIND_STILL, 0, 0, -400);
  o.image = w.g.tree;
  o.frame = 3;
  o.frameOffset = 28;
  w.step();
  const TCall c = w.p.callsOf(TOp::DrawCell).at(0);
  EXPECT_EQ(c.image, w.g.tree);
  EXPECT_EQ(c.i, 31);
}

TEST(DrawStep, UndrawnObjectStillCountsItsFlipHold) {
  TWorld w;
  TDO& o = w.place(KIND_STILL, 0, 0, 10);  // behind the camera
  o.xv = -1;
  w.step();
  EXPECT_TRUE(w.p.callsOf(TOp::DrawCell).empty());
  EXPECT_EQ(o.facing, 1);
  EXPECT_EQ(o.flipTimer, 30);
}

TEST(FlipHold, ANewObjectFacesItsMotionAtOnce) {
  for (float xv : {2.0f, -2.0f, 0.0f}) {
    TWorld w;
    TDO& o = w.place(KIND_STILL, 0, 0, -400);
    o.xv = xv;
    w.step();
    EXPECT_EQ(shownFacing(w.p), xv < 0 ? 1 : 0) << "xv " << xv;
    EXPECT_EQ(o.flipTimer, xv == 0 ? -1 : 30) << "xv " << xv;
  }
}

TEST(FlipHold, FacingChangesAtMostOnceInThirtyFrames) {
  // (xv from this frame on, facing shown) over a run of frames.
  struct TCase {
    const char* name;
    std::vector<std::pair<int, float>> xvFrom;  // frame, xv
    std::vector<std::pair<int, int>> facingAt;  // frame, facing shown
  };
  const TCase cases[] = {
      // Set at frame 1; the reversal in frame 2 shows in frame 31.
      {"reversal after a setting", {{1, 1}, {2, -1}}, {{1, 0}, {2, 0}, {30, 0}, {31, 1}, {60, 1}}},
      // xv 0 keeps the facing; the next motion sets it at once.
      {"rest keeps facing", {{1, -1}, {2, 0}, {100, 1}}, {{1, 1}, {31, 1}, {99, 1}, {100, 0}}},
      // Steady motion renews the hold every 30 frames, so a reversal in
      // frame 40 waits for the renewal due in frame 61.
      {"reversal mid-hold", {{1, 1}, {40, -1}}, {{40, 0}, {60, 0}, {61, 1}}},
      // Motion one way all along: set again every 30 frames, no change seen.
      {"steady", {{1, 1}}, {{1, 0}, {30, 0}, {31, 0}, {61, 0}}},
  };
  for (const TCase& c : cases) {
    TWorld w;
    TDO& o = w.place(KIND_STILL, 0, 0, -400);
    size_t nextXv = 0, nextCheck = 0;
    for (int frame = 1; nextCheck < c.facingAt.size(); ++frame) {
      if (nextXv < c.xvFrom.size() && c.xvFrom[nextXv].first == frame) o.xv = c.xvFrom[nextXv++].second;
      w.p.calls.clear();
      w.step();
      if (c.facingAt[nextCheck].first != frame) continue;
      EXPECT_EQ(shownFacing(w.p), c.facingAt[nextCheck].second) << c.name << ", frame " << frame;
      ++nextCheck;
    }
  }
}

TEST(FlipHold, TheTimerCountsDownThirtyFramesAndRestsAtMinusOne) {
  TWorld w;
  TDO& o = w.place(KIND_STILL, 0, 0, -400);
  o.xv = 1;
  const std::pair<int, int> expected[] = {{1, 30}, {2, 29}, {30, 1}, {31, 30}, {32, 29}};
  std::map<int, int> seen;
  for (int frame = 1; frame <= 32; ++frame) {
    w.step();
    seen[frame] = o.flipTimer;
  }
  for (auto [frame, timer] : expected) EXPECT_EQ(seen[frame], timer) << "frame " << frame;

  o.xv = 0;
  for (int frame = 33; frame <= 70; ++frame) w.step();
  EXPECT_EQ(o.flipTimer, -1) << "resting after the hold with xv 0";
}
