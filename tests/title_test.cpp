// The title screen and its fade: the calls of each frame, the fade's alphas,
// and what leaves the title and in which order it is asked.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"

namespace {

// Alpha starts at 1 and drops 0.03 a frame; in 32-bit floats it first falls to 0 or below at the
// 34th step.
constexpr int FADE_FRAMES = 34;

// The picture is loaded before the calls are cleared, so only titleScreen's own calls are
// recorded.
struct TTitle : TWorld {
  TImage* title = p.loadPicture("incbin::title.png");
  TTitle() { p.calls.clear(); }
  void run() { titleScreen(g, title); }
};

// The platform queries that read input; the fade must ask none of them.
bool isInput(TOp op) {
  return op == TOp::LeftButtonHeld || op == TOp::KeyHits || op == TOp::KeyHeld ||
         op == TOp::PointerX || op == TOp::PointerY;
}

// The input asked right after the title frame n was presented.
std::vector<std::string> testAfter(const std::vector<TCall>& calls, int n) {
  std::vector<std::string> out;
  // Starts just after the n-th Present and stops at the first call that is not an input query, so
  // it collects exactly the checks of that title frame.
  for (size_t i = presentOf(calls, n) + 1; i < calls.size() && isInput(calls[i].op); ++i) {
    out.push_back(describe(calls[i]));
  }
  return out;
}

}  // namespace

TEST(Title, OneFrameThenThirtyFourFadeFramesAtFallingAlpha) {
  TTitle t;
  t.p.pressKey(KEY_SPACE);
  t.run();

  // The first title frame; the Space hit already waits, so the button is checked, then Space,
  // which reads 1 and ends the title.
  std::vector<std::string> expected = {"SetClearColour 255 255 255", "SetScale 4 4", "ClearFrame",
                                       "DrawCell incbin::title.png at 0 0 cell 0", "Present 1",
                                       "LeftButtonHeld -> 0", "KeyHits 32 -> 1"};
  // Each fade frame subtracts 0.03 in 32-bit floats before it draws.
  std::vector<float> alphas;
  // Repeats the game's float arithmetic step by step, so the expected alphas match exactly rather
  // than nearly.
  for (float a = 1.0f; a > 0;) {
    a -= 0.03f;
    alphas.push_back(a);
  }
  ASSERT_EQ(alphas.size(), 34u);
  for (int k = 0; k < FADE_FRAMES; ++k) {
    expected.push_back("ClearFrame");
    expected.push_back(describe(TCall{.op = TOp::SetAlpha, .a = alphas[k]}));
    expected.push_back("DrawCell incbin::title.png at 0 0 cell 0");
    expected.push_back("Present " + std::to_string(k + 2));
  }
  expected.push_back("SetAlpha 1");
  EXPECT_EQ(describe(t.p.calls), expected);

  const std::vector<TCall> set = t.p.callsOf(TOp::SetAlpha);
  // 34 fade alphas and the final reset to 1.
  ASSERT_EQ(set.size(), 35u);
  EXPECT_FLOAT_EQ(set[0].a, 0.97f);
  EXPECT_FLOAT_EQ(set[1].a, 0.94f);
  EXPECT_NEAR(set[32].a, 0.0100004, 1e-6) << "the 33rd, faintest trace of the picture";
  EXPECT_NEAR(set[33].a, -0.0199996, 1e-6) << "the 34th, plain white";
  EXPECT_EQ(t.p.alpha, 1.0f);
}

TEST(Title, SetUpCentresTheHandleOnWhiteAtFourTimes) {
  TTitle t;
  t.p.setLeftButton(true);
  t.run();
  EXPECT_EQ(t.title->handleX, 128.0f);
  EXPECT_EQ(t.title->handleY, 96.0f);
  EXPECT_EQ(t.p.clearColour[0] + t.p.clearColour[1] + t.p.clearColour[2], 3 * 255);
  EXPECT_EQ(t.p.scaleX, 4.0f);
  EXPECT_EQ(t.p.scaleY, 4.0f);
  EXPECT_EQ(t.p.alpha, 1.0f);
}

TEST(Title, LeavesOnTheButtonOrAKeyHitAskedInOrder) {
  using TScript = std::function<void(TScriptedPlatform&, int)>;
  struct TCase {
    const char* name;
    std::function<void(TScriptedPlatform&)> before;
    TScript onPresent;
    int titleFrames;
    std::vector<std::string> lastTest;
    std::vector<std::pair<int, int>> hitsLeft;  // key, hits still counted afterwards
  };
  // Without input, each title frame checks the button, then Space (32), Return (13) and Z (90), in
  // that order.
  const std::vector<std::string> none = {"LeftButtonHeld -> 0", "KeyHits 32 -> 0",
                                         "KeyHits 13 -> 0", "KeyHits 90 -> 0"};
  const std::vector<std::string> onZ = {"LeftButtonHeld -> 0", "KeyHits 32 -> 0",
                                        "KeyHits 13 -> 0", "KeyHits 90 -> 1"};
  const auto nothing = [](TScriptedPlatform&) {};
  const auto noScript = [](TScriptedPlatform&, int) {};
  const TCase cases[] = {
      {"button held from the start", [](TScriptedPlatform& p) { p.setLeftButton(true); },
       noScript, 1, {"LeftButtonHeld -> 1"}, {}},
      {"Space", [](TScriptedPlatform& p) { p.pressKey(KEY_SPACE); }, noScript, 1,
       {"LeftButtonHeld -> 0", "KeyHits 32 -> 1"}, {}},
      {"Return", [](TScriptedPlatform& p) { p.pressKey(KEY_RETURN); }, noScript, 1,
       {"LeftButtonHeld -> 0", "KeyHits 32 -> 0", "KeyHits 13 -> 1"}, {}},
      {"Z", [](TScriptedPlatform& p) { p.pressKey(KEY_Z); }, noScript, 1, onZ, {}},
      {"Space and Return together",
       [](TScriptedPlatform& p) {
         p.pressKey(KEY_SPACE);
         p.pressKey(KEY_RETURN);
       },
       noScript, 1, {"LeftButtonHeld -> 0", "KeyHits 32 -> 1"}, {{KEY_RETURN, 1}}},
      {"Z tapped after frame 5", nothing,
       [](TScriptedPlatform& p, int frame) {
         if (frame == 5) p.pressKey(KEY_Z);
       },
       5, onZ, {}},
      {"click between two tests is missed", nothing,
       [](TScriptedPlatform& p, int frame) {
         if (frame == 3) {
           p.setLeftButton(true);
           p.setLeftButton(false);
         }
         if (frame == 6) p.pressKey(KEY_SPACE);
       },
       6, {"LeftButtonHeld -> 0", "KeyHits 32 -> 1"}, {}},
      {"button pressed after frame 4", nothing,
       [](TScriptedPlatform& p, int frame) {
         if (frame == 4) p.setLeftButton(true);
       },
       4, {"LeftButtonHeld -> 1"}, {}},
      {"Escape is not the title's", [](TScriptedPlatform& p) { p.pressKey(KEY_ESCAPE); },
       [](TScriptedPlatform& p, int frame) {
         if (frame == 3) p.pressKey(KEY_SPACE);
       },
       3, {"LeftButtonHeld -> 0", "KeyHits 32 -> 1"}, {{KEY_ESCAPE, 1}}},
      {"Space in every frame does not cut the fade", nothing,
       [](TScriptedPlatform& p, int) { p.pressKey(KEY_SPACE); }, 1,
       {"LeftButtonHeld -> 0", "KeyHits 32 -> 1"}, {{KEY_SPACE, FADE_FRAMES}}},
  };
  for (const TCase& c : cases) {
    TTitle t;
    c.before(t.p);
    t.p.onPresent = c.onPresent;
    t.run();
    t.p.onPresent = nullptr;
    // Every case has its title frames plus the 34 fade frames.
    ASSERT_EQ(t.p.frames, c.titleFrames + FADE_FRAMES) << c.name;
    for (int n = 1; n < c.titleFrames; ++n) {
      EXPECT_EQ(testAfter(t.p.calls, n), none) << c.name << ", after title frame " << n;
    }
    EXPECT_EQ(testAfter(t.p.calls, c.titleFrames), c.lastTest) << c.name;
    // The fade reads no input.
    const size_t fadeStart = presentOf(t.p.calls, c.titleFrames) + 1 + c.lastTest.size();
    for (size_t i = fadeStart; i < t.p.calls.size(); ++i) {
      EXPECT_FALSE(isInput(t.p.calls[i].op)) << c.name << ": fade asked " << describe(t.p.calls[i]);
    }
    for (auto [key, hits] : c.hitsLeft) {
      EXPECT_EQ(t.p.keyHits(key), hits) << c.name << ": hits of key " << key << " afterwards";
    }
  }
}
