// The two drawing backends on the same frames of the real game: OpenGL and
// SDL's renderer (its software renderer here) draw one grown meadow, and
// their pictures agree within what SDL's renderer allows.
#include <sstream>
#include <string>

#include "display_fixture.h"
#include "game.h"

namespace {

constexpr int FRAMES = 600;  // 10 s of play: a meadow with many flowers and plants
constexpr int32_t START_CLOCK = 1000000;

// The real platform with the clock and the input scripted, so that the game
// plays the same frames on either backend: the button held throughout (it
// leaves the title at once), the pointer wandering slowly over the middle
// of the meadow, where no scroll zone moves the camera.
class TScriptedSdlPlatform : public TSdlPlatform {
 public:
  explicit TScriptedSdlPlatform(bool openGl)
      : TSdlPlatform(TSdlOptions{.paced = false, .openGl = openGl}) {}

  void present() override {
    TSdlPlatform::present();
    ++frame_;
    clock_ += frame_ % 3 == 0 ? 16 : 17;  // 60 frames a second
  }
  int32_t millisecs() override { return clock_; }
  bool keyHeld(int) override { return false; }
  int keyHits(int) override { return 0; }
  bool leftButtonHeld() override { return true; }
  int pointerX() override { return 360 + sweep(300, 97); }
  int pointerY() override { return 340 + sweep(120, 61); }

 private:
  int sweep(int span, int period) const {  // a triangle wave from 0 to span
    const int phase = frame_ % (2 * period);
    return span * (phase < period ? phase : 2 * period - phase) / period;
  }

  int frame_ = 0;
  int32_t clock_ = START_CLOCK;
};

// The picture after FRAMES frame passes of the game on one backend.
TPixels meadowOn(bool openGl) {
  TScriptedSdlPlatform p(openGl);
  TGame g(p);
  startUp(g);
  EXPECT_EQ(p.drawsWithOpenGl(), openGl);
  for (int i = 0; i < FRAMES; ++i) framePass(g);
  // The next frame as framePass draws it, read before it is shown.
  p.clearFrame();
  p.setColour(100, 200, 255);
  p.setScale(1, 1);
  p.fillRect(-512, -384, 1024, 384);
  p.setColour(255, 255, 255);
  TDO::render(g);
  return p.readPicture();
}

// How the pictures may differ. SDL's software renderer draws whole-pixel
// rectangles with its own stepping through the texels, so the edge between
// two enlarged texels can land a pixel from where OpenGL puts it, and a
// sprite's edge texel can show a pixel wide where OpenGL shows it not at all,
// a pixel further from the texels that OpenGL does show; its blending rounds
// each channel on its own, a level or two from OpenGL's. So a pixel of its
// picture may differ from OpenGL's (by more than BLEND_LEVELS in a channel)
// in at most 1 in 100, and nearly all of those must be found in OpenGL's
// picture at most SHIFT pixels away: only edge texels that OpenGL shows
// nowhere, at most 1 pixel in 5000.
constexpr int SHIFT = 2;
constexpr int BLEND_LEVELS = 3;
constexpr double MOST_SHIFTED = 0.01, MOST_LOST = 0.0002;  // of the picture's pixels

bool foundNear(const TPixels& picture, int x, int y, const TRgb& colour) {
  for (int dy = -SHIFT; dy <= SHIFT; ++dy) {
    for (int dx = -SHIFT; dx <= SHIFT; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
      if (near(at(picture, nx, ny), colour, BLEND_LEVELS)) return true;
    }
  }
  return false;
}

TEST(BackendsTest, GrownMeadowLooksTheSameOnBothBackends) {
  const TPixels gl = meadowOn(true), sdl = meadowOn(false);
  ASSERT_EQ(gl.width, sdl.width);
  ASSERT_EQ(gl.height, sdl.height);
  int shifted = 0, lost = 0;
  std::string report;
  for (int y = 0; y < gl.height; ++y) {
    for (int x = 0; x < gl.width; ++x) {
      const TRgb want = at(gl, x, y), got = at(sdl, x, y);
      if (near(got, want, BLEND_LEVELS)) continue;
      ++shifted;
      if (foundNear(gl, x, y, got)) continue;
      if (++lost <= 4) {
        std::ostringstream line;
        line << " (" << x << ", " << y << "): OpenGL " << want << ", SDL " << got << ";";
        report += line.str();
      }
    }
  }
  EXPECT_LE(lost, MOST_LOST * gl.width * gl.height)
      << "pixels of SDL's picture found nowhere near in OpenGL's:" << report;
  EXPECT_LE(shifted, MOST_SHIFTED * gl.width * gl.height) << "pixels shifted";
}

}  // namespace
