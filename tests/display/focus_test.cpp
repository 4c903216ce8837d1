// Keys across focus changes, through the real input layer: the platform's
// window on the test's X server, another window taking the keyboard's focus
// away and giving it back, keys pressed and let go through XTest. What SDL
// makes of it (SDL 2.26): a modifier down as focus comes back is reported
// pressed at once, any other key at its first auto-repeat.
#include <chrono>
#include <string>
#include <utility>

// Google Test first: Xlib's macros (None, Bool) would break it.
#include "display_fixture.h"
// clang-format off
#include <SDL_syswm.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

class TFocusTest : public TDisplayTest {
 protected:
  void SetUp() override {
    TDisplayTest::SetUp();
    x_ = XOpenDisplay(nullptr);
    ASSERT_NE(x_, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(p.window(), &info));
    game_ = info.info.x11.window;
    other_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x_, other_);
    XSync(x_, False);
    run(200);
  }

  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }

  // Frames of the platform for `ms`: it pumps SDL's events as it presents.
  void run(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      p.present();
      SDL_Delay(5);
    }
  }
  void focus(bool game) {
    XSetInputFocus(x_, game ? game_ : other_, RevertToParent, CurrentTime);
    XSync(x_, False);
    run(300);
  }
  void key(const char* name, bool down, int thenMs = 300) {
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XStringToKeysym(name)), down, 0);
    XSync(x_, False);
    run(thenMs);
  }
  // The focus back and a key pressed before the platform looks: both come
  // in one batch, as when a frame takes long.
  void focusAndPress(const char* name) {
    XSetInputFocus(x_, game_, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XStringToKeysym(name)), True, 0);
    XSync(x_, False);
    SDL_Delay(100);
    run(100);
  }

  Display* x_ = nullptr;
  Window game_ = 0, other_ = 0;
};

TEST_P(TFocusTest, KeyDownAsFocusReturnsCountsOnlyOncePressedAgain) {
  struct TCase {
    const char* name;
    int key;  // the game's number for it
    bool autoRepeat;
  };
  const TCase cases[] = {
      {"Escape", 27, true},
      {"space", 32, true},
      {"Shift_L", 16, true},  // a modifier: SDL itself looks for it as focus returns
      {"Escape", 27, false},  // no auto-repeat: nothing comes until it is let go
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.autoRepeat ? "" : ", no auto-repeat"));
    if (c.autoRepeat) {
      XAutoRepeatOn(x_);
    } else {
      XAutoRepeatOff(x_);
    }
    focus(true);
    key(c.name, true, 100);
    key(c.name, false);
    ASSERT_EQ(p.keyHits(c.key), 1) << "a press in the game's window";

    focus(false);
    key(c.name, true, 700);  // held in the other window long enough to repeat there
    focus(true);             // and in the game's, as it comes back
    run(300);
    EXPECT_EQ(p.keyHits(c.key), 0) << "down as focus came back";
    key(c.name, false);
    EXPECT_EQ(p.keyHits(c.key), 0) << "let go after focus came back";
    key(c.name, true, 100);
    key(c.name, false);
    EXPECT_EQ(p.keyHits(c.key), 1) << "pressed again";
  }
}

TEST_P(TFocusTest, PressesBeforeFocusLeavesDoNotCarryOver) {
  focus(true);
  key("Escape", true, 100);
  key("Escape", false, 100);
  key("Return", true, 100);  // and still down as focus leaves, let go elsewhere
  focus(false);
  key("Return", false, 100);
  focus(true);
  EXPECT_EQ(p.keyHits(27), 0);
  EXPECT_EQ(p.keyHits(13), 0);
  EXPECT_FALSE(p.keyHeld(13)) << "let go elsewhere";
}

TEST_P(TFocusTest, PressJustAfterFocusReturnsCounts) {
  for (const auto& [name, key] : {std::pair{"Escape", 27}, std::pair{"space", 32}}) {
    focus(false);
    focusAndPress(name);
    this->key(name, false);
    EXPECT_EQ(p.keyHits(key), 1) << name;
  }
}

// Input is the same whichever backend draws: one is enough.
INSTANTIATE_TEST_SUITE_P(OpenGl, TFocusTest, ::testing::Values(BACKENDS[0]), backendName);

}  // namespace
