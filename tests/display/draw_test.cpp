// 2D drawing on the real OpenGL context, read back from the offscreen picture.
#include <string>
#include <vector>

#include "display_fixture.h"
#include "embedded.h"

namespace {

// The background that every expected-picture lambda returns wherever nothing should have been
// drawn, so a missed or spilled pixel shows up as a mismatch.
constexpr TRgb CLEAR = {30, 30, 30};

// A 6 x 2 sheet of two 3 x 2 cells; every pixel has a colour of its own.
TRgb sheetColour(int x, int y) { return {20 + 35 * x, 60 + 90 * y, x < 3 ? 80 : 160}; }

// How many pixels of a rectangle differ from what `expected` says; the first
// few go into `report`.
int mismatches(const TPixels& picture, int left, int top, int w, int h,
               const std::function<TRgb(int, int)>& expected, std::string& report,
               int tolerance = 0) {
  // Counts every pixel of the rectangle that is more than `tolerance` from `expected` in any
  // channel. Only the first four go into `report`, so a badly wrong picture still gives a short
  // failure message.
  int count = 0;
  for (int y = top; y < top + h; ++y) {
    for (int x = left; x < left + w; ++x) {
      const TRgb want = expected(x, y), got = at(picture, x, y);
      if (near(got, want, tolerance)) continue;
      if (++count <= 4) {
        std::ostringstream line;
        line << " (" << x << ", " << y << "): expected " << want << ", got " << got << ";";
        report += line.str();
      }
    }
  }
  return count;
}

// Each case's footprint follows from origin + position − handle × scale. For "4 x 4" that is 512 −
// 100 − 4 = 408 across and 384 − 50 − 4 = 330 down. For "mirrored 4 x 4" the cell runs leftward
// from 512 + 4 = 516 over 12 pixels, so its left edge is 504.
TEST_P(TDisplayTest, CellLandsOnExactPixelsAtAnyScaleAndMirrored) {
  // Cell 1 of this sheet is texel columns 3 to 5, which is why the expected colour below adds 3 to
  // the texel column.
  TImage* sheet = p.addSheet("sheet", makePixels(6, 2, sheetColour), 3, 2, 0, 2);
  // The handle (1, 1) moves the footprint up and left by one texel times the scale. At scale −1
  // the horizontal offset points the other way, giving 520 rather than 521.
  TPlatform::setHandle(sheet, 1, 1);
  struct TCase {
    const char* name;
    float sx, sy, x, y;
    int left, top, block;  // the cell's footprint on the picture, and pixels per texel
    bool mirrored, flipped;
  };
  // Origin (512, 384), handle (1, 1), cell 1 of the sheet, 3 x 2 texels.
  const TCase cases[] = {
      {"scale 1", 1, 1, 10, 20, 521, 403, 1, false, false},
      {"4 x 4, sharp blocks", 4, 4, -100, -50, 408, 330, 4, false, false},
      {"mirrored", -1, 1, 10, 20, 520, 403, 1, true, false},
      {"mirrored 4 x 4", -4, 4, 0, 0, 504, 380, 4, true, false},
      {"flipped", 1, -1, 10, 20, 521, 403, 1, false, true},
  };
  p.setClearColour(CLEAR.r, CLEAR.g, CLEAR.b);
  for (const TCase& c : cases) {
    p.clearFrame();
    p.setScale(c.sx, c.sy);
    p.drawCell(sheet, c.x, c.y, 1);
    const TPixels picture = p.readPicture();
    const int w = 3 * c.block, h = 2 * c.block;
    const auto expected = [&](int x, int y) {
      if (x < c.left || x >= c.left + w || y < c.top || y >= c.top + h) return CLEAR;
      // Integer division maps each pixel to its texel, so every texel must cover exactly a block ×
      // block square with no blurred edges.
      int tx = (x - c.left) / c.block, ty = (y - c.top) / c.block;
      // Mirroring reverses the three columns and flipping reverses the two rows. The footprint
      // itself stays where the case puts it.
      if (c.mirrored) tx = 2 - tx;
      if (c.flipped) ty = 1 - ty;
      return sheetColour(3 + tx, ty);
    };
    std::string report;
    // The footprint and a ring of one pixel around it.
    EXPECT_EQ(mismatches(picture, c.left - 1, c.top - 1, w + 2, h + 2, expected, report), 0)
        << c.name << " at scale (" << c.sx << ", " << c.sy << "), position (" << c.x << ", "
        << c.y << "):" << report;
    // The frame is presented before the next case clears, so each case starts from a fresh frame.
    p.present();
  }
}

// The origin is moved to the picture's corner, so positions below are picture pixels (minus any
// handle).
TEST_P(TDisplayTest, ShrunkCellAveragesItsMipmapAndNothingOfItsNeighbours) {
  p.setOrigin(0, 0);
  p.setClearColour(CLEAR.r, CLEAR.g, CLEAR.b);
  p.clearFrame();
  // One-pixel checks: sampled pixel by pixel they would come out black or white.
  TImage* checks = p.addSheet("checks", makePixels(8, 8, [](int x, int y) {
    // Each 4 x 4 block of these checks holds eight 0s and eight 255s, averaging 127.5. That is why
    // the two pixels at a quarter are expected to be grey 128 within 3.
    const int v = (x + y) % 2 ? 255 : 0;
    return TRgb{v, v, v};
  }), 0, 0, 0, 1);
  // An empty cell beside a red one, with sizes that do not halve evenly.
  TImage* pair = p.addSheet("pair", makePixels(36, 18, [](int x, int) {
    // The left cell is fully transparent black and the right one opaque red. A mipmap level that
    // mixed texels across the cell boundary would pull red into the empty cell.
    return x < 18 ? TRgb{0, 0, 0} : TRgb{255, 0, 0};
  }, [](int x, int) { return x < 18 ? 0 : 255; }), 18, 18, 0, 2);

  // At a quarter, the 8 x 8 checks cover (100, 100) to (101, 101), and the red cell's 18 texels
  // become 4.5 pixels from x = 300.
  p.setScale(0.25f, 0.25f);
  p.drawCell(checks, 100, 100, 0);
  p.drawCell(pair, 300, 100, 1);
  // The 18-texel cell shrinks to 9, 4.5, 2.25 and 1.125 pixels, so every level after the first has
  // a size that does not halve evenly.
  const float shrinks[] = {0.5f, 0.25f, 0.125f, 1.0f / 16};
  for (int i = 0; i < 4; ++i) {
    p.setScale(shrinks[i], shrinks[i]);
    p.drawCell(pair, 100.0f + 40 * i, 200, 0);
  }
  const TPixels picture = p.readPicture();
  std::string report;
  // A tolerance of 3 allows 127 or 128 and a little rounding in how the mipmap averages.
  EXPECT_EQ(mismatches(picture, 100, 100, 2, 2, [](int, int) { return TRgb{128, 128, 128}; },
                       report, 3), 0)
      << "8 x 8 one-pixel checks at a quarter: each pixel the grey of 4 x 4 texels;" << report;
  // (302, 102) lies well inside the 4.5-pixel red footprint, so it should be pure red even with
  // smooth sampling.
  EXPECT_EQ(at(picture, 302, 102), (TRgb{255, 0, 0})) << "the red cell's middle at a quarter";
  report.clear();
  // This region spans x 96 to 255 and y 196 to 215, covering all four empty draws at x = 100, 140,
  // 180 and 220 with room on every side.
  EXPECT_EQ(mismatches(picture, 96, 196, 160, 20, [](int, int) { return CLEAR; }, report), 0)
      << "an empty cell shrunk to 1/2 ... 1/16 must not show its red neighbour;" << report;
}

TEST_P(TDisplayTest, ColourAndClampedAlphaMultiplyAndBlend) {
  struct TCase {
    TRgb texel;
    int texelAlpha;
    TRgb colour;
    float alpha;
    TRgb under, expected;
  };
  const TRgb red = {255, 0, 0}, blue = {0, 0, 255}, white = {255, 255, 255}, black = {0, 0, 0};
  // For the tinted texel, (200, 100, 50) × (255, 128, 0) / 255 gives (200, 50.2, 0). For a texel
  // of alpha 128 at alpha 0.5 over black, 255 × 128/255 × 0.5 = 64.
  const TCase cases[] = {
      {white, 255, red, 1.0f, blue, red},
      {white, 255, red, 0.5f, blue, {128, 0, 127}},
      {white, 255, red, 0.97f, blue, {247, 0, 8}},
      {white, 255, red, 0.0100004f, blue, {3, 0, 252}},  // the fade's faintest frame
      {white, 255, red, -0.0199996f, blue, blue},        // clamped to 0: nothing
      {white, 255, red, 0.0f, blue, blue},
      {white, 255, red, 1.5f, blue, red},                // clamped to 1
      {white, 255, {100, 200, 255}, 1.0f, black, {100, 200, 255}},
      {{200, 100, 50}, 255, {255, 128, 0}, 1.0f, black, {200, 50, 0}},
      {white, 128, white, 1.0f, black, {128, 128, 128}},  // the texel's own alpha
      {white, 128, white, 0.5f, black, {64, 64, 64}},
  };
  for (const TCase& c : cases) {
    // A new four-by-four picture is made for each case, so each case draws its own texel colour
    // and texel alpha.
    TImage* cell = p.addSheet("cell", makePixels(4, 4, [&](int, int) { return c.texel; },
                                                 [&](int, int) { return c.texelAlpha; }),
                              0, 0, 0, 1);
    p.setClearColour(c.under.r, c.under.g, c.under.b);
    p.clearFrame();
    p.setColour(c.colour.r, c.colour.g, c.colour.b);
    p.setAlpha(c.alpha);
    p.setScale(1, 1);
    p.drawCell(cell, 0, 0, 0);  // covers (512, 384) to (515, 387)
    // The rectangle is drawn with the same colour and alpha as the cell, so the same expected
    // value applies to it when the texel is neutral.
    p.fillRect(-100, -100, 10, 10);  // covers (412, 284) to (421, 293)
    const TPixels picture = p.readPicture();
    // A filled rectangle has no texel, so it matches the case's expectation only when the texel is
    // opaque white.
    const bool fill = c.texel == white && c.texelAlpha == 255;
    // (513, 385) is an inner pixel of the cell, so edge sampling cannot affect it. A tolerance of
    // 1 absorbs rounding of half levels such as 127.5.
    EXPECT_TRUE(near(at(picture, 513, 385), c.expected, 1))
        << "cell " << c.texel << " alpha " << c.texelAlpha << " in colour " << c.colour
        << " at alpha " << c.alpha << " over " << c.under << ": expected " << c.expected
        << ", got " << at(picture, 513, 385);
    if (fill) {
      EXPECT_TRUE(near(at(picture, 415, 290), c.expected, 1))
          << "rectangle in colour " << c.colour << " at alpha " << c.alpha << " over " << c.under
          << ": expected " << c.expected << ", got " << at(picture, 415, 290);
    }
  }
  // Without blending, pixels replace what was there, whatever the alpha.
  p.setBlend(BLEND_SOLID);
  // The clear colour is blue so that any blending with red at alpha 0.5 would give a purple
  // instead of pure red.
  p.setClearColour(0, 0, 255);
  p.clearFrame();
  p.setColour(255, 0, 0);
  p.setAlpha(0.5f);
  p.fillRect(-100, -100, 10, 10);
  EXPECT_EQ(at(p.readPicture(), 415, 290), (TRgb{255, 0, 0})) << "solid blend at alpha 0.5";
}

// This replays the start of a frame pass after a frame drawn at scale 4, so the band must not keep
// anything of the earlier frame's settings.
TEST_P(TDisplayTest, SkyBandCoversRowsZeroTo383Exactly) {
  TImage* cell = p.addSheet("cell", makePixels(2, 2, [](int, int) { return TRgb{9, 9, 9}; }), 0,
                            0, 0, 1);
  p.setClearColour(240, 60, 150);
  p.setScale(4, 4);  // as the title screen leaves it
  p.drawCell(cell, 0, 0, 0);
  p.present();
  // The frame pass: clear, then the band at scale 1 from the centre origin.
  p.clearFrame();
  p.setColour(100, 200, 255);
  p.setScale(1, 1);
  // With the origin at (512, 384), the band runs from picture row 0 up to row 384, which is
  // excluded. So row 383 is the last sky row.
  p.fillRect(-512, -384, 1024, 384);
  p.setColour(255, 255, 255);
  const TPixels picture = p.readPicture();
  std::string report;
  EXPECT_EQ(mismatches(picture, 0, 0, 1024, 768, [](int, int y) {
    return y < 384 ? TRgb{100, 200, 255} : TRgb{240, 60, 150};
  }, report), 0) << "sky over rows 0-383, ground below:" << report;
}

TEST_P(TDisplayTest, FilledRectangleIsItsColourExactlyAfterAnyAtlas) {
  p.setOrigin(0, 0);
  p.setClearColour(CLEAR.r, CLEAR.g, CLEAR.b);
  struct TRect {
    // Expected coverage is every pixel whose centre lies inside. For (100.25, 200.75, 37.5, 2.5),
    // centres 100.5 to 137.5 and 201.5 to 202.5 are inside, giving columns 100 to 137 and rows 201
    // to 202.
    float x, y, w, h;
    int left, top, right, bottom;  // the pixels covered: centres inside
  };
  const TRect rects[] = {
      {10, 20, 3, 3, 10, 20, 13, 23},
      {0, 0, 1024, 384, 0, 0, 1024, 384},
      {0, 0, 1024, 768, 0, 0, 1024, 768},
      {500, 600, 1, 1, 500, 600, 501, 601},
      {100.25f, 200.75f, 37.5f, 2.5f, 100, 201, 138, 203},
      {900, 700, 200, 100, 900, 700, 1024, 768},  // past the picture's corner
  };
  const TRgb colours[] = {{100, 200, 255}, {1, 2, 3}, {255, 255, 255}};
  // The four picture flag choices, including none, run with the same rectangles, so a rectangle's
  // colour must not depend on how the last picture was sampled.
  const int kinds[] = {PICTURE_MIPMAPPED, PICTURE_FILTERED, PICTURE_MIPMAPPED | PICTURE_FILTERED,
                       0};
  for (int kind : kinds) {
    p.setDefaultPictureFlags(kind);
    TImage* cell = p.addSheet("cell", makePixels(5, 7, sheetColour), 0, 0, 0, 1);
    for (const TRect& r : rects) {
      for (const TRgb& colour : colours) {
        p.clearFrame();
        p.setColour(255, 255, 255);
        p.setScale(0.3f, 0.3f);
        // This far-off, shrunk draw leaves a mipmapped, shrunk sampling as the previous state
        // before the rectangle.
        p.drawCell(cell, 2000, 2000, 0);  // the atlas drawn from last, off the picture
        p.drawCell(cell, 0, 0, 0);
        p.setScale(1, 1);
        p.setColour(colour.r, colour.g, colour.b);
        p.fillRect(r.x, r.y, r.w, r.h);
        const TPixels picture = p.readPicture();
        std::string report;
        const auto expected = [&](int x, int y) {
          return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? colour : CLEAR;
        };
        // The checked area is the rectangle plus a one-pixel ring, clipped to the 1024 x 768
        // picture. This also covers the rectangle that runs past the corner.
        const int l = std::max(r.left - 1, 0), t = std::max(r.top - 1, 0);
        const int w = std::min(r.right + 1, 1024) - l, h = std::min(r.bottom + 1, 768) - t;
        EXPECT_EQ(mismatches(picture, l, t, w, h, expected, report), 0)
            << "rectangle (" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ") in "
            << colour << " after a cell of picture flags " << kind << ":" << report;
      }
    }
  }
}

// Colour, alpha, scale and origin are set once. A second frame after two presents must draw the
// same pixels without setting them again.
TEST_P(TDisplayTest, DrawingSettingsStayInForceAcrossPresents) {
  TImage* sheet = p.addSheet("sheet", makePixels(6, 2, sheetColour), 3, 2, 0, 2);
  p.setClearColour(10, 20, 30);
  p.setColour(200, 100, 50);
  p.setAlpha(0.5f);
  p.setScale(2, 3);
  p.setOrigin(100, 200);
  const auto frame = [&] {
    p.clearFrame();
    p.drawCell(sheet, 7, 9, 0);
    p.fillRect(50, 60, 5, 4);
    return p.readPicture();
  };
  const TPixels first = frame();
  p.present();
  p.present();
  const TPixels second = frame();
  std::string report;
  EXPECT_EQ(mismatches(second, 0, 0, 1024, 768, [&](int x, int y) { return at(first, x, y); },
                       report), 0)
      << "the second frame, drawn with no setting made again, differs:" << report;
  // This guards against both frames matching only because neither drew anything at (107, 209),
  // where the cell's corner lands from origin (100, 200).
  EXPECT_NE(at(first, 107, 209), (TRgb{10, 20, 30})) << "the first frame drew nothing there";
}

// This test runs only on the default backend of the plain options, not once per backend like the
// parameterised tests.
TEST(TitleTest, TitlePictureAtFourTimesFillsTheDisplayInItsOwnColours) {
  TSdlPlatform p(TSdlOptions{.paced = false});
  p.registerFile("title.png", embeddedAsset("title.png"));
  ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60));
  // As start-up leaves it: colour and alpha untouched since the display opened.
  p.setDefaultPictureFlags(PICTURE_MIPMAPPED);
  p.setOrigin(512, 384);
  p.setBlend(BLEND_ALPHA);
  TImage* title = p.loadPicture("incbin::title.png");
  const TPixels source = decodePng(embeddedAsset("title.png"), "title.png");
  // At scale 4 the title fills the 1024 x 768 display only if it is exactly a quarter of it on
  // each side.
  ASSERT_EQ(source.width * 4, 1024);
  ASSERT_EQ(source.height * 4, 768);
  // A centred handle at origin (512, 384) puts the scaled title's corners at (0, 0) and (1024,
  // 768).
  TPlatform::centreHandle(title);
  p.setClearColour(255, 255, 255);
  p.setScale(4, 4);
  p.clearFrame();
  p.drawCell(title, 0, 0, 0);
  const TPixels picture = p.readPicture();
  std::string report;
  const auto expected = [&](int x, int y) {
    const uint8_t* s = &source.rgba[(static_cast<size_t>(y / 4) * source.width + x / 4) * 4];
    // The decoded title is blended over white with rounding to nearest. For a channel of 0 at
    // alpha 128: (0 + 255 × 127 + 127) / 255 = 127.
    const auto over = [&](int c) { return (s[c] * s[3] + 255 * (255 - s[3]) + 127) / 255; };
    return TRgb{over(0), over(1), over(2)};
  };
  EXPECT_EQ(mismatches(picture, 0, 0, 1024, 768, expected, report, 1), 0)
      << "each title pixel a sharp 4 x 4 block over white:" << report;
}

TEST_P(TDisplayTest, FrameOfManySheetsIsOneDrawCall) {
  std::vector<TImage*> sheets;
  for (int i = 0; i < 12; ++i) {
    sheets.push_back(p.addSheet("sheet" + std::to_string(i), makePixels(40, 20, [i](int x, int) {
      return TRgb{20 * i, x * 6, 100};
    }), 10, 10, 0, 8));
  }
  // SDL's renderer samples shrunk sprites smoothly and the others as sharp
  // blocks, a batch each: for it the frame draws its few shrunk (far)
  // sprites first, as the game's depth order does.
  const bool farFirst = !GetParam().openGl;
  // One draw call is expected per sampling kind, since shrunk and whole-size sprites are batched
  // separately on SDL's renderer.
  const int samplings = farFirst ? 2 : 1;
  const auto frame = [&](int sprites) {
    p.clearFrame();
    for (int n = 0; n < sprites; ++n) {
      // On OpenGL, even and odd sprites alternate between shrunk-and-mirrored and whole size. On
      // SDL's renderer only the first ten are shrunk, so each sampling is one unbroken run.
      p.setScale((farFirst ? n >= 10 : n % 2) ? 1.0f : -0.3f, 1);
      p.drawCell(sheets[n % 12], static_cast<float>(n % 1000 - 500), 0, n % 8);
      // Every hundredth sprite is followed by a rectangle, so rectangles mixed among the sprites
      // must join the same batch.
      if (n % 100 == 0) p.fillRect(0, 0, 3, 3);
    }
    p.present();
    return p.drawCallsLastFrame();
  };
  EXPECT_EQ(frame(5000), samplings) << "5000 sprites from 12 sheets, and rectangles";
  // Ten sprites beyond a batch's capacity, plus the interleaved rectangles, must open exactly one
  // further draw call.
  EXPECT_EQ(frame(GetParam().batchQuads + 10), samplings + 1) << "more quads than one batch holds";
  p.clearFrame();
  p.setBlend(BLEND_SOLID);
  p.drawCell(sheets[0], 0, 0, 0);
  p.setBlend(BLEND_ALPHA);
  p.drawCell(sheets[1], 0, 0, 0);
  p.present();
  // The two sprites would share a batch if the blend mode were not checked, as the first frame
  // shows for far more quads.
  EXPECT_EQ(p.drawCallsLastFrame(), 2) << "a change of blend mode ends a batch";
}

TEST_P(TDisplayTest, QuadsAfterABatchBoundaryAreDrawn) {
  p.setOrigin(0, 0);
  p.setClearColour(0, 0, 0);
  p.clearFrame();
  p.setColour(0, 255, 0);
  // One more than a batch: the last rectangle is the only one in the second draw.
  for (int n = 0; n <= GetParam().batchQuads; ++n) {
    // Quad n is the pixel (n % 1024, n / 1024). For example, n = 1030 lands at (6, 1).
    p.fillRect(static_cast<float>(n % 1024), static_cast<float>(n / 1024), 1, 1);
  }
  const TPixels picture = p.readPicture();
  const int last = GetParam().batchQuads;
  // Quad number batchQuads is the first of the second draw, so seeing it green proves that draw
  // happened.
  EXPECT_EQ(at(picture, last % 1024, last / 1024), (TRgb{0, 255, 0}));
  // The pixel just past the last quad stays black, so the second draw did not run on into quads
  // that were never added.
  EXPECT_EQ(at(picture, (last + 1) % 1024, (last + 1) / 1024), (TRgb{0, 0, 0}));
}

// Every parameterised test runs once for each entry of BACKENDS, named by its name field through
// backendName.
INSTANTIATE_TEST_SUITE_P(Backends, TDisplayTest, ::testing::ValuesIn(BACKENDS), backendName);

}  // namespace
