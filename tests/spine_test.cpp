// The main routine on the scripted platform: start-up, frame passes, Escape.
#include <gtest/gtest.h>

#include "game.h"
#include "scripted.h"

TEST(Spine, RunsStartUpAndAHundredPassesThenEndsOnEscape) {
  TScriptedPlatform p;
  p.pressKey(KEY_SPACE);
  p.onPresent = [](TScriptedPlatform& s, int frame) {
    s.setLeftButton(frame > 50);
    if (frame == 35 + 100) s.pressKey(KEY_ESCAPE);
  };
  TGame g(p);
  EXPECT_EQ(petalhumMain(g), 0);
  EXPECT_EQ(p.frames, 135);  // one title frame, 34 fade frames, 100 passes
  EXPECT_GE(g.TDO_list.size(), 202u);
  EXPECT_EQ(petalhumMain(g), 0);  // a second call does nothing
  EXPECT_EQ(p.frames, 135);
}
