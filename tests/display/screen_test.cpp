// The display on a desktop of 1280 x 1024 (an X server of its own, started
// by own_screen.sh): full screen without a mode change, the 1024 x 768
// picture letterboxed, and the pointer mapped back into the picture, on
// either drawing backend.
// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's names.
#include "display_fixture.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <chrono>
#include <thread>

namespace {

constexpr int SCREEN_W = 1280, SCREEN_H = 1024;

// Presents frames until `done` holds; false when it has not after 5 s.
bool presentUntil(TSdlPlatform& p, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    p.present();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// On either drawing backend (display_fixture.h).
class TScreenTest : public ::testing::TestWithParam<TBackend> {
 protected:
  TScreenTest() : p(TSdlOptions{.paced = false, .openGl = GetParam().openGl}) {}

  void SetUp() override {
    ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60));
    ASSERT_EQ(p.drawsWithOpenGl(), GetParam().openGl);
    int w = 0, h = 0;
    ASSERT_TRUE(presentUntil(p, [&] {
      SDL_GetWindowSize(p.window(), &w, &h);
      return w == SCREEN_W && h == SCREEN_H;
    })) << "the window is " << w << " x " << h << ", not the desktop's " << SCREEN_W << " x "
        << SCREEN_H << " (run through own_screen.sh)";
    p.setOrigin(512, 384);
    p.setBlend(BLEND_ALPHA);
  }

  TSdlPlatform p;
};

TEST_P(TScreenTest, PictureIsScaledToFitWithBarsAndSharpPixels) {
  EXPECT_EQ(p.displayWidth(), 1024);
  EXPECT_EQ(p.displayHeight(), 768);
  p.setClearColour(255, 0, 0);
  p.clearFrame();
  p.setColour(0, 255, 0);
  p.fillRect(0, -384, 512, 768);       // the right half green
  p.setColour(255, 255, 255);
  p.fillRect(300 - 512, -384, 1, 768);  // one white column, picture x 300

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const auto screen = [&](int sx, int sy) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), sx, sy, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return TRgb{static_cast<int>((pixel >> 16) & 255), static_cast<int>((pixel >> 8) & 255),
                static_cast<int>(pixel & 255)};
  };
  const TRgb black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0}, white = {255, 255, 255};
  // Scale 1.25: 1280 x 960 with bars of 32 rows above and below.
  struct TProbe {
    int x, y;
    TRgb colour;
    const char* what;
  };
  const TProbe probes[] = {
      {640, 0, black, "bar above"},          {640, 31, black, "bar above, last row"},
      {640, 32, green, "picture, first row"}, {100, 500, red, "left half"},
      {1200, 991, green, "picture, last row"}, {640, 992, black, "bar below"},
      {374, 500, red, "left of the column"},  {375, 500, white, "picture x 300 at 375"},
      {377, 500, red, "right of the column"},
  };
  ASSERT_TRUE(presentUntil(p, [&] { return screen(375, 500) == white; }))
      << "the frame never reached the screen";
  for (const TProbe& probe : probes) {
    EXPECT_EQ(screen(probe.x, probe.y), probe.colour)
        << probe.what << " at screen (" << probe.x << ", " << probe.y << ")";
  }
  XCloseDisplay(x);
}

TEST_P(TScreenTest, PointerIsReportedInPicturePixels) {
  struct TCase {
    int windowX, windowY, pictureX, pictureY;
  };
  const TCase cases[] = {{100, 500, 80, 374}, {640, 5, 512, 0}, {1279, 1023, 1023, 767}};
  for (const TCase& c : cases) {
    SDL_WarpMouseInWindow(p.window(), c.windowX, c.windowY);
    EXPECT_TRUE(presentUntil(p, [&] {
      return p.pointerX() == c.pictureX && p.pointerY() == c.pictureY;
    })) << "mouse at window (" << c.windowX << ", " << c.windowY << "): expected ("
        << c.pictureX << ", " << c.pictureY << "), got (" << p.pointerX() << ", " << p.pointerY()
        << ")";
  }
}

TEST(ScreenStartTest, PointerIsWhereTheMouseIsBeforeItMoves) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_WarpMouseGlobal(100, 500);
  {
    TSdlPlatform p(TSdlOptions{.paced = false});
    ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60));
    // No frame presented yet: no event from SDL has told where the mouse is.
    EXPECT_EQ(p.pointerX(), 80);
    EXPECT_EQ(p.pointerY(), 374);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_P(TScreenTest, KeyEventsFromTheQueueArriveAtPresent) {
  for (int frame = 0; frame < 20; ++frame) p.present();  // the window's own first events pass
  p.keyHits(KEY_SPACE);
  const auto push = [](Uint32 type, SDL_Keycode sym, bool repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = 0;
    event.key.keysym.sym = sym;
    event.key.repeat = repeat ? 1 : 0;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  };
  push(SDL_KEYDOWN, SDLK_SPACE, false);
  push(SDL_KEYDOWN, SDLK_SPACE, true);
  push(SDL_KEYUP, SDLK_SPACE, false);
  push(SDL_KEYDOWN, SDLK_SPACE, false);
  EXPECT_EQ(p.keyHits(KEY_SPACE), 0) << "before the present that pumps them";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  p.present();
  EXPECT_TRUE(p.keyHeld(KEY_SPACE));
  EXPECT_EQ(p.keyHits(KEY_SPACE), 2) << "two presses, one auto-repeat";
  EXPECT_EQ(p.keyHits(KEY_SPACE), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, TScreenTest, ::testing::ValuesIn(BACKENDS), backendName);

}  // namespace
