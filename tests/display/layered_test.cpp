// The fast drawing (opaque texels near to far over a depth buffer, square by
// square of the picture where they can show; the rest blended far to near)
// against the plain drawing of the same frames: every pixel must be the same.
#include <random>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "game.h"
#include "scripted_sdl.h"

namespace {

constexpr int HOLD_FRAMES = 90 * 60;  // the grown meadow's 90 s of planting

// How many pixels differ between two pictures; the first few go into `report`.
int differences(const TPixels& plain, const TPixels& fast, std::string& report) {
  int count = 0;
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      if (at(plain, x, y) == at(fast, x, y)) continue;
      if (++count <= 4) {
        std::ostringstream line;
        line << " (" << x << ", " << y << "): plain " << at(plain, x, y) << ", fast "
             << at(fast, x, y) << ";";
        report += line.str();
      }
    }
  }
  return count;
}

// A frame drawn the plain way and then the fast way, compared.
void expectTheSameBothWays(TSdlPlatform& p, const std::function<TPixels()>& frame) {
  p.setPlainDrawing(true);
  const TPixels plain = frame();
  p.setPlainDrawing(false);
  const TPixels fast = frame();
  std::string report;
  EXPECT_EQ(differences(plain, fast, report), 0) << report;
}

// The game on the real platform, each drawn frame drawn the fast way and
// then once more, from the same calls, the plain way, and compared.
class TTwiceDrawn : public TScriptedSdl {
 public:
  TTwiceDrawn() : TScriptedSdl(TSdlOptions{.paced = false}) {}

  int compared = 0;
  std::string failures;  // one line per frame that differs

  void present() override {
    if (drawing) {
      const TPixels fast = readPicture();
      setPlainDrawing(true);
      for (const auto& call : calls_) call();
      const TPixels plain = readPicture();
      setPlainDrawing(false);
      std::string report;
      const int count = differences(plain, fast, report);
      if (count > 0) {
        failures += "frame " + std::to_string(frames() + 1) + ": " + std::to_string(count) +
                    " pixels differ:" + report + "\n";
      }
      ++compared;
    }
    calls_.clear();
    TScriptedSdl::present();
  }
  // Every drawing call of the frame, kept to be made again.
  void clearFrame() override { again([this] { TScriptedSdl::clearFrame(); }); }
  void setOrigin(float x0, float y0) override {
    again([=, this] { TScriptedSdl::setOrigin(x0, y0); });
  }
  void setBlend(int mode) override { again([=, this] { TScriptedSdl::setBlend(mode); }); }
  void setClearColour(int r, int g, int b) override {
    again([=, this] { TScriptedSdl::setClearColour(r, g, b); });
  }
  void setColour(int r, int g, int b) override {
    again([=, this] { TScriptedSdl::setColour(r, g, b); });
  }
  void setAlpha(float alpha) override { again([=, this] { TScriptedSdl::setAlpha(alpha); }); }
  void setScale(float sx, float sy) override {
    again([=, this] { TScriptedSdl::setScale(sx, sy); });
  }
  void fillRect(float x0, float y0, float w, float h) override {
    again([=, this] { TScriptedSdl::fillRect(x0, y0, w, h); });
  }
  void drawCell(const TImage* image, float x0, float y0, int cell) override {
    again([=, this] { TScriptedSdl::drawCell(image, x0, y0, cell); });
  }

 private:
  void again(std::function<void()> call) {
    call();
    calls_.push_back(std::move(call));
  }
  std::vector<std::function<void()>> calls_;
};

TEST(LayeredDrawing, GrownMeadowFramesAreThePlainFrames) {
  TTwiceDrawn p;
  TGame g(p);
  p.script = TScriptedSdl::holdStill;
  p.script(p, 0);
  p.openDisplay(1024, 768, 32, 60);
  ASSERT_NO_THROW(p.show()) << "needs an X server (run under xvfb-run)";
  startUp(g);  // the title's last frame and the whole fade, compared
  // Growing, with a frame compared now and then; then the meadow with the
  // button let go and the camera still.
  for (int frame = 0; frame < HOLD_FRAMES; ++frame) {
    p.drawing = frame % 450 == 0;
    framePass(g);
  }
  p.button = false;
  p.drawing = true;
  for (int frame = 0; frame < 20; ++frame) framePass(g);
  EXPECT_GE(p.compared, 60);
  EXPECT_GT(g.TDO_list.size(), 400u) << "the meadow did not grow";
  EXPECT_EQ(p.failures, "");
}

TEST_P(TDisplayTest, ManyTranslucentMirroredShrunkSpritesAreThePlainFrame) {
  if (!GetParam().openGl) GTEST_SKIP() << "SDL's renderer draws only the plain way";
  // Cells with a transparent margin, opaque, half and faint texels, and a
  // hole; in all three sampling kinds. The unfiltered one's texels are only
  // opaque or clear, as the game's are.
  const auto colour = [](int x, int y) { return TRgb{x * 13 % 256, y * 29 % 256, (x * y) % 256}; };
  const auto alpha = [](int x, int y, bool partial) {
    const int cx = x % 24, cy = y % 20;
    if (cx < 4 || cx >= 21 || cy < 3 || cy >= 18) return 0;
    if (cx >= 10 && cx < 13 && cy >= 8 && cy < 11) return 0;
    if (!partial) return 255;
    return (cx + cy) % 5 == 0 ? 128 : (cx + cy) % 7 == 0 ? 9 : 255;
  };
  std::vector<TImage*> sheets;
  for (int flags : {PICTURE_MIPMAPPED, PICTURE_FILTERED, 0}) {
    p.setDefaultPictureFlags(flags);
    const auto cellAlpha = [&](int x, int y) { return alpha(x, y, flags != 0); };
    sheets.push_back(p.addSheet("sheet" + std::to_string(flags),
                                makePixels(96, 20, colour, cellAlpha), 24, 20, 0, 4));
    TPlatform::setHandle(sheets.back(), 12, 20);
  }
  const auto frame = [&] {
    std::mt19937 random(20261214);
    const auto real = [&](float a, float b) {
      return std::uniform_real_distribution<float>(a, b)(random);
    };
    p.setClearColour(30, 90, 60);
    p.clearFrame();
    for (int n = 0; n < 3000; ++n) {
      const float size = n % 3 == 0 ? real(0.02f, 1.0f) : real(1.0f, 12.0f);
      p.setScale(n % 2 ? -size : size, n % 5 == 0 ? -size : size);
      p.setColour(static_cast<int>(real(0, 256)), 255, static_cast<int>(real(0, 256)));
      p.setAlpha(n % 4 == 0 ? real(0.0f, 1.0f) : 1.0f);
      p.drawCell(sheets[n % 3], real(-700, 700), real(-500, 500), n % 4);
      if (n % 97 == 0) p.fillRect(real(-600, 600), real(-400, 400), real(1, 300), real(1, 300));
    }
    p.setAlpha(1);
    p.setColour(255, 255, 255);
    return p.readPicture();
  };
  expectTheSameBothWays(p, frame);
}

TEST_P(TDisplayTest, StackedEnlargedSpritesOnTexelEdgesAreThePlainFrame) {
  if (!GetParam().openGl) GTEST_SKIP() << "SDL's renderer draws only the plain way";
  // Opaque cells with clear rows, columns and holes, stacked thick at whole
  // and half pixel places and whole and half scales, so that pixel centres
  // fall exactly on texel edges and nearer sprites cover squares together.
  p.setDefaultPictureFlags(0);
  const auto colour = [](int x, int y) { return TRgb{x * 37 % 256, y * 53 % 256, 90}; };
  const auto alpha = [](int x, int y) {
    const int cx = x % 16, cy = y % 16, cell = x / 16;
    if (cell == 0) return cx == 0 || cy == 15 ? 0 : 255;              // solid but one edge
    if (cell == 1) return (cx + cy) % 5 == 0 ? 0 : 255;               // diagonal slits
    if (cell == 2) return cx >= 6 && cx < 10 ? 255 : 0;              // a trunk
    return cx > 1 && cx < 14 && cy > 1 && cy < 14 && cx != 8 ? 255 : 0;  // a frame
  };
  TImage* sheet = p.addSheet("edges", makePixels(64, 16, colour, alpha), 16, 16, 0, 4);
  TPlatform::setHandle(sheet, 8, 8);
  const auto frame = [&] {
    p.setClearColour(10, 20, 30);
    p.clearFrame();
    const float scales[] = {1.5f, 2.0f, 3.0f, 4.0f, 6.5f, 8.0f, 16.0f, 37.5f};
    for (int n = 0; n < 400; ++n) {
      const float size = scales[n % 8];
      p.setScale(n % 3 == 0 ? -size : size, n % 7 == 0 ? -size : size);
      p.setColour(255, 255 - n % 200, 255);
      p.drawCell(sheet, -480.0f + static_cast<float>((n * 37) % 1920) * 0.5f + 0.25f * (n % 3),
                 -360.0f + static_cast<float>((n * 53) % 1440) * 0.5f, n % 4);
    }
    p.setColour(255, 255, 255);
    return p.readPicture();
  };
  expectTheSameBothWays(p, frame);
}

}  // namespace
