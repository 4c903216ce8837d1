// The platform with its display open, as start-up leaves it: loads decoded
// ahead give the same sounds and errors as loads decoded on the spot, and the
// drawing, which sets up only what a small frame needs, draws larger ones whole.
#include <gtest/gtest.h>

#include <string>

#include "embedded.h"
#include "sdl_platform.h"

namespace {

TEST(LoadAfterOpen, SoundsAndErrorsAreThoseOfAnOwnDecode) {
  const auto music = embeddedAsset("fx1.ogg");
  const auto cut = music.first(music.size() / 2);
  TSdlPlatform p(TSdlOptions{.paced = false});
  p.registerFile("fx1.ogg", music);
  p.registerFile("cut.ogg", cut);
  p.registerFile("title.png", embeddedAsset("title.png"));
  ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60)) << "needs an X server (run under xvfb-run)";

  TSound own;
  own.name = "incbin::fx1.ogg";
  decodeOgg(music, own);
  for (int load = 1; load <= 2; ++load) {  // the second is decoded afresh
    const TSound* sound = p.loadSound("incbin::fx1.ogg", load == 2);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->name, "incbin::fx1.ogg") << "load " << load;
    EXPECT_EQ(sound->loop, load == 2) << "load " << load;
    EXPECT_EQ(sound->rate, own.rate) << "load " << load;
    EXPECT_EQ(sound->channels, own.channels) << "load " << load;
    EXPECT_TRUE(sound->samples == own.samples) << "load " << load << ": the samples differ";
  }

  TSound broken;
  broken.name = "incbin::cut.ogg";
  std::string expected;
  try {
    decodeOgg(cut, broken);
  } catch (const TPlatformError& error) {
    expected = error.what();
  }
  ASSERT_FALSE(expected.empty()) << "half an Ogg stream decoded without an error";
  try {
    p.loadSound("incbin::cut.ogg", false);
    ADD_FAILURE() << "loading half an Ogg stream did not fail";
  } catch (const TPlatformError& error) {
    EXPECT_EQ(std::string(error.what()), expected);
  }

  const TImage* title = p.loadPicture("incbin::title.png");
  EXPECT_EQ(title->width, 256);
  EXPECT_EQ(title->height, 192);
}

TEST(DrawAfterOpen, FramesLargerThanAnyBeforeAreDrawnWhole) {
  TSdlPlatform p(TSdlOptions{.paced = false});
  ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60)) << "needs an X server (run under xvfb-run)";
  p.setBlend(BLEND_ALPHA);
  // Each frame one pixel per rectangle, row by row; the next frame grows past it.
  for (int rects : {1, 4096, 4097, 70000, 9000}) {
    p.setClearColour(0, 0, 0);
    p.clearFrame();
    p.setColour(0, 255, 0);
    for (int n = 0; n < rects; ++n) {
      p.fillRect(static_cast<float>(n % 1024), static_cast<float>(n / 1024), 1, 1);
    }
    const TPixels picture = p.readPicture();
    const auto green = [&](int n) {
      const uint8_t* px = &picture.rgba[static_cast<size_t>(n) * 4];  // rows of 1024
      return px[0] == 0 && px[1] == 255 && px[2] == 0;
    };
    int missing = 0;
    for (int n = 0; n < rects; ++n) missing += !green(n);
    EXPECT_EQ(missing, 0) << "rectangles not drawn in a frame of " << rects;
    EXPECT_FALSE(green(rects)) << "a pixel past the last of " << rects << " rectangles drawn";
    p.present();
  }
}

}  // namespace
