// Keyboard and mouse state folded from SDL events, key numbers, and the
// pointer mapped through the letterbox.
#include <gtest/gtest.h>

#include <vector>

#include "sdl_input.h"

namespace {

// The event is zeroed first, so fields not set here, such as the scancode and modifiers, are 0.
// The state follows the type, so a down event always reads as pressed.
SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = sym;
  event.key.repeat = repeat ? 1 : 0;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

SDL_Event windowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = which;
  event.button.x = x;
  event.button.y = y;
  return event;
}

SDL_Event quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// Space's number is 32. Each case starts from a fresh state, and the second takeKeyHits shows that
// taking the hits sets the count back to 0. Auto-repeat downs add nothing: one down and three
// repeats give 1 hit, with the key still held. Losing focus drops both the count and the held key.
// Gaining focus drops the hits counted before it, while a down after it still counts.
TEST(InputTest, KeyHitsCountPressesSinceTheLastQuery) {
  const SDL_Event down = key(SDL_KEYDOWN, SDLK_SPACE), up = key(SDL_KEYUP, SDLK_SPACE),
                  repeat = key(SDL_KEYDOWN, SDLK_SPACE, true);
  struct TCase {
    const char* name;
    std::vector<SDL_Event> events;
    int hits;
    bool held;
  };
  const TCase cases[] = {
      {"two presses", {down, up, down, up}, 2, false},
      {"held with auto-repeat", {down, repeat, repeat, repeat}, 1, true},
      {"pressed, then the window loses focus", {down, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 0,
       false},
      {"two presses, then focus comes back", {down, up, down, up,
                                              windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, 0, false},
      {"pressed after focus came back", {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), down}, 1, true},
      {"a request to quit changes nothing", {down, quit(), up}, 1, false},
  };
  for (const TCase& c : cases) {
    TInputState input;
    for (const SDL_Event& event : c.events) input.handle(event);
    EXPECT_EQ(input.keyHeld(32), c.held) << c.name;
    EXPECT_EQ(input.takeKeyHits(32), c.hits) << c.name;
    EXPECT_EQ(input.takeKeyHits(32), 0) << c.name << ": asked a second time";
  }
}

// Counts are kept per key: Return's two presses survive Space's count being taken first.
TEST(InputTest, EachKeyKeepsItsCountUntilItIsAsked) {
  TInputState input;
  for (SDL_Keycode sym : {SDLK_SPACE, SDLK_RETURN, SDLK_RETURN, SDLK_z}) {
    input.handle(key(SDL_KEYDOWN, sym));
    input.handle(key(SDL_KEYUP, sym));
  }
  EXPECT_EQ(input.takeKeyHits(32), 1);
  EXPECT_EQ(input.takeKeyHits(13), 2) << "Return, after Space was asked";
  EXPECT_EQ(input.takeKeyHits(90), 1) << "Z";
  input.reset();
  input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
  // Escape went down after the first reset, so the 0 comes from this second reset.
  input.reset();
  EXPECT_EQ(input.takeKeyHits(27), 0) << "input starting clears the counts";
}

// The table expects letters and top-row digits to give their upper-case ASCII codes (z is 90, 9 is
// 57) and keypad digits 96 to 105. Keys with no number, such as F24 and Mute, give 0.
TEST(InputTest, SdlKeysGetWindowsVirtualKeyNumbers) {
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},
      {SDLK_LEFT, 37},   {SDLK_UP, 38},       {SDLK_RIGHT, 39},  {SDLK_DOWN, 40},
      {SDLK_a, 65},      {SDLK_z, 90},        {SDLK_0, 48},      {SDLK_9, 57},
      {SDLK_F1, 112},    {SDLK_KP_0, 96},     {SDLK_KP_9, 105},  {SDLK_LSHIFT, 16},
      {SDLK_F24, 0},     {SDLK_MUTE, 0},
  };
  for (const auto& [sym, expected] : cases) {
    EXPECT_EQ(virtualKey(sym), expected) << SDL_GetKeyName(sym);
  }
}

// Only the left button's own up releases it. Each button event also moves the stored window
// position, and losing focus lets go of a held button.
TEST(InputTest, LeftButtonIsHeldBetweenItsDownAndUp) {
  TInputState input;
  input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
  EXPECT_TRUE(input.leftButtonHeld());
  EXPECT_EQ(input.windowX(), 10);
  EXPECT_EQ(input.windowY(), 20);
  input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 11, 21));
  EXPECT_TRUE(input.leftButtonHeld()) << "the right button let go";
  input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22));
  EXPECT_FALSE(input.leftButtonHeld());
  input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 22));
  input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(input.leftButtonHeld()) << "after the window lost focus";
}

// The 1024 x 768 picture is fitted at 4:3 into each area: in 1280 x 1024 it becomes 1280 x 960,
// leaving 32 rows above and 32 below.
TEST(InputTest, PointerMapsThroughTheLetterboxAndClampsToThePicture) {
  struct TPoint {
    int windowX, windowY, pictureX, pictureY;
  };
  struct TCase {
    int areaW, areaH;
    TLetterbox box;
    std::vector<TPoint> points;
  };
  const TCase cases[] = {
      {1024, 768, {0, 0, 1024, 768}, {{0, 0, 0, 0}, {512, 384, 512, 384}, {1023, 767, 1023, 767}}},
      // Bars above and below.
      {1280, 1024, {0, 32, 1280, 960},
       {{640, 512, 512, 384}, {100, 500, 80, 374}, {0, 10, 0, 0}, {1279, 1023, 1023, 767}}},
      // Bars left and right.
      {1920, 1080, {240, 0, 1440, 1080},
       {{240, 0, 0, 0}, {239, 540, 0, 384}, {1679, 1079, 1023, 767}, {1700, 0, 1023, 0}}},
      {800, 600, {0, 0, 800, 600}, {{400, 300, 512, 384}, {799, 599, 1023, 767}}},
      {2048, 1536, {0, 0, 2048, 1536}, {{1, 1, 0, 0}, {2, 3, 1, 1}, {2047, 1535, 1023, 767}}},
  };
  for (const TCase& c : cases) {
    const TLetterbox box = TLetterbox::fit(1024, 768, c.areaW, c.areaH);
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.w, box.h}),
              (std::vector<int>{c.box.x, c.box.y, c.box.w, c.box.h}))
        << "letterbox in " << c.areaW << " x " << c.areaH;
    for (const TPoint& point : c.points) {
      // In 1280 x 1024, window (100, 500) maps to 100 × 1024 / 1280 = 80 and (500 − 32) × 768 /
      // 960 = 374.4, kept as 374. In 2048 x 1536, x 1 gives 0.5 and y 3 gives 1.5, and both are
      // rounded down. Points in the bars clamp to the picture's edge, so x 239 in 1920 x 1080
      // gives 0.
      EXPECT_EQ(box.pictureX(point.windowX, 1024), point.pictureX)
          << "window " << c.areaW << " x " << c.areaH << ", x " << point.windowX;
      EXPECT_EQ(box.pictureY(point.windowY, 768), point.pictureY)
          << "window " << c.areaW << " x " << c.areaH << ", y " << point.windowY;
    }
  }
}

}  // namespace
