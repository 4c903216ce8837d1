// The camera: arrow keys and the pointer's scroll zones, momentum and glide,
// and the one-frame lag between the camera and what the world step draws.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace {

struct TInput {
  std::vector<int> keys;  // held
  // 512, 384 is the centre of a 1024 x 768 display and lies outside every scroll zone.
  int pointerX = 512, pointerY = 384;
};

// Builds the failure text from the held keys and the pointer position.
std::string show(const TInput& in) {
  std::ostringstream s;
  s << "keys {";
  for (int k : in.keys) s << " " << k;
  s << " } pointer (" << in.pointerX << ", " << in.pointerY << ")";
  return s.str();
}

void apply(TScriptedPlatform& p, const TInput& in) {
  for (int k : in.keys) p.holdKey(k, true);
  p.setPointer(in.pointerX, in.pointerY);
}

}  // namespace

TEST(Camera, ZonesAndKeysOnTheDisplayAddOneAccelerationEach) {
  struct TCase {
    TInput in;
    float dx, dz;  // displacement of the first frame from rest
  };
  // From rest, each active direction adds 0.2 to its velocity and the camera then moves by that
  // velocity, so one input moves it 0.2.
  const TCase cases[] = {
      // The zone limits on 1024 x 768: 204.8, 819.2, 384 and 614.4.
      {{{}, 204, 500}, 0.2f, 0},   {{{}, 205, 500}, 0, 0},
      {{{}, 819, 500}, 0, 0},      {{{}, 820, 500}, -0.2f, 0},
      {{{}, 512, 383}, 0, -0.2f},  {{{}, 512, 384}, 0, 0},
      {{{}, 512, 614}, 0, 0},      {{{}, 512, 615}, 0, 0.2f},
      {{{}, 0, 0}, 0.2f, -0.2f},   {{{}, 1023, 767}, -0.2f, 0.2f},
      {{{KEY_LEFT}}, 0.2f, 0},     {{{KEY_RIGHT}}, -0.2f, 0},
      {{{KEY_UP}}, 0, -0.2f},      {{{KEY_DOWN}}, 0, 0.2f},
      {{{KEY_LEFT, KEY_UP}}, 0.2f, -0.2f},
      // A key and the pointer in its own zone count once.
      {{{KEY_LEFT}, 0, 500}, 0.2f, 0},
      {{{KEY_UP}, 512, 0}, 0, -0.2f},
      // Opposite inputs cancel.
      {{{KEY_LEFT, KEY_RIGHT}}, 0, 0},
      {{{KEY_LEFT}, 1000, 500}, 0, 0},
      {{{KEY_RIGHT}, 100, 500}, 0, 0},
      {{{KEY_UP}, 512, 700}, 0, 0},
      {{{KEY_DOWN}, 512, 100}, 0, 0},
  };
  for (const TCase& c : cases) {
    TWorld w;
    apply(w.p, c.in);
    cameraStep(w.g);
    EXPECT_EQ(w.g.cameraX, c.dx) << show(c.in);
    EXPECT_EQ(w.g.cameraZ, c.dz) << show(c.in);
    EXPECT_EQ(w.g.cameraY, 96.0f) << show(c.in);
  }
}

TEST(Camera, ThePointerIsAskedOnlyWhenTheKeyIsNotHeld) {
  TWorld w;
  w.p.holdKey(KEY_LEFT, true);
  w.p.holdKey(KEY_DOWN, true);
  cameraStep(w.g);
  // Each direction asks its key first and reads the pointer only when the key is up: left and down
  // are held, so PointerX comes only for right and PointerY only for up.
  const std::vector<std::string> expected = {"KeyHeld 37 -> 1", "KeyHeld 39 -> 0",
                                             "PointerX -> 512", "KeyHeld 38 -> 0",
                                             "PointerY -> 384", "KeyHeld 40 -> 1"};
  EXPECT_EQ(describe(w.p.calls), expected);
}

TEST(Camera, CancellingInputsLeaveTheVelocityToDecay) {
  TWorld w;
  w.g.cameraXV = 1;
  w.g.cameraZV = -2;
  apply(w.p, {{KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN}});
  cameraStep(w.g);
  // The camera first moves by its old velocity and only then damps it by 0.93: x gains 1 and xv
  // drops to 0.93.
  EXPECT_FLOAT_EQ(w.g.cameraX, 1);
  EXPECT_FLOAT_EQ(w.g.cameraZ, -2);
  EXPECT_FLOAT_EQ(w.g.cameraXV, 0.93f);
  EXPECT_FLOAT_EQ(w.g.cameraZV, -1.86f);
}

TEST(Camera, HeldInputApproachesFullSpeedThenGlidesAbout38Units) {
  TWorld w;
  w.p.holdKey(KEY_LEFT, true);
  std::vector<float> step;  // displacement of frame n at step[n - 1]
  for (int frame = 1; frame <= 400; ++frame) {
    const float before = w.g.cameraX;
    cameraStep(w.g);
    step.push_back(w.g.cameraX - before);
  }
  // The step is 0.2 * (1 - 0.93^n) / 0.07: 0.2, then 0.2 + 0.186 = 0.386, then 0.386 * 0.93 + 0.2
  // = 0.559.
  const std::pair<int, float> early[] = {{1, 0.2f}, {2, 0.386f}, {3, 0.559f}};
  for (auto [frame, expected] : early) {
    EXPECT_NEAR(step[frame - 1], expected, 5e-4) << "frame " << frame;
  }
  const float full = 0.2f / (1 - 0.93f);  // 2.857 units per frame
  // 0.93^n falls to 0.05 or below first at n = 42, so frame 41 is below 95 % and frame 42 reaches
  // it.
  EXPECT_LT(step[40], 0.95f * full) << "frame 41";
  EXPECT_GE(step[41], 0.95f * full) << "frame 42 reaches 95 %";
  EXPECT_NEAR(step[399], 2.857, 1e-3) << "frame 400";
  EXPECT_NEAR(w.g.cameraXV, 2.657, 1e-3) << "velocity after damping";

  w.p.holdKey(KEY_LEFT, false);
  const float released = w.g.cameraX;
  for (int frame = 1; frame <= 1000; ++frame) cameraStep(w.g);
  // After release the velocity of 2.657 sums to 2.657 / 0.07 = 37.96 as it keeps shrinking by 0.93
  // a frame.
  EXPECT_NEAR(w.g.cameraX - released, 37.96, 0.05) << "the glide";
  EXPECT_GT(std::fabs(w.g.cameraXV), 0.0f) << "no threshold stops it";
  EXPECT_EQ(w.g.cameraZ, 0.0f);
}

TEST(Camera, TheWorldStepDrawsWithThePreviousFramesCamera) {
  TWorld w;
  TDO& o = w.place(KIND_STILL, 0, 96, -400);
  w.p.setPointer(0, 0);  // left and upper zones
  float drawnX[3];
  float cameraXBefore[3], cameraZBefore[3];
  for (int frame = 0; frame < 3; ++frame) {
    cameraXBefore[frame] = w.g.cameraX;
    cameraZBefore[frame] = w.g.cameraZ;
    w.p.calls.clear();
    framePass(w.g);
    drawnX[frame] = w.p.callsOf(TOp::DrawCell).at(0).a;
  }
  EXPECT_EQ(drawnX[0], 0.0f) << "the first frame is drawn from the start position";
  for (int frame = 1; frame < 3; ++frame) {
    // Each frame's projected x uses the camera as it stood before that frame's pass: the depth is
    // (z - cameraZ) / 400 and the screen x is (x - cameraX) / depth.
    const float depth = (o.z - cameraZBefore[frame]) / 400.0f;
    EXPECT_FLOAT_EQ(drawnX[frame], (o.x - cameraXBefore[frame]) / depth)
        << "frame " << frame + 1 << ": camera x " << cameraXBefore[frame] << " before the pass";
  }
  EXPECT_NE(cameraXBefore[1], 0.0f);
}

TEST(Camera, InputDuringTheTitleDoesNotMoveIt) {
  TScriptedPlatform p;
  p.setPointer(0, 0);
  p.holdKey(KEY_LEFT, true);
  p.holdKey(KEY_UP, true);
  p.onPresent = [](TScriptedPlatform& s, int frame) {
    if (frame == 20) s.pressKey(KEY_SPACE);
  };
  TGame g(p);
  startUp(g);
  EXPECT_EQ(g.cameraX, 0.0f);
  EXPECT_EQ(g.cameraZ, 0.0f);
  EXPECT_EQ(g.cameraXV, 0.0f);
  EXPECT_EQ(g.cameraZV, 0.0f);
  for (const TCall& c : p.callsOf(TOp::KeyHeld)) {
    ADD_FAILURE() << "arrow key asked during start-up: " << describe(c);
  }

  // The first pass draws every object in front of z = 0 through the camera
  // at (0, 96, 0), although its own camera step then moves the camera.
  p.calls.clear();
  // The pass draws with the camera still at rest and then steps it, so cameraX moves while every
  // cell uses the start position.
  framePass(g);
  EXPECT_NE(g.cameraX, 0.0f);
  const std::vector<TCall> cells = p.callsOf(TOp::DrawCell);
  size_t next = 0;
  for (size_t i = 0; i < g.TDO_list.size(); ++i) {
    const TDO& o = *g.TDO_list.at(i);
    // Objects at z 0 or behind are not drawn, and the drawn cells follow list order, so one index
    // walks the two lists in step.
    if (o.z >= 0) continue;
    ASSERT_LT(next, cells.size());
    const float depth = o.z / 400.0f;
    EXPECT_FLOAT_EQ(cells[next].a, o.x / depth) << "object " << i;
    EXPECT_FLOAT_EQ(cells[next].b, (o.y - 96) / depth) << "object " << i;
    ++next;
  }
  EXPECT_EQ(next, cells.size());
}
