// The main routine on the scripted platform: the start-up's calls and values,
// the order of a frame pass, and the end on Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fixture.h"

namespace {

// Notes which files are registered when the first display call arrives.
class TRegistrationProbe : public TScriptedPlatform {
 public:
  std::vector<std::string> filesAtTitle;
  void setAppTitle(const std::string& title) override {
    filesAtTitle = registeredFiles();
    TScriptedPlatform::setAppTitle(title);
  }
};

size_t firstOf(const std::vector<TCall>& calls, TOp op, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].op == op) return i;
  }
  return calls.size();
}

}  // namespace

TEST(StartUp, RegistersFilesThenOpensTheDisplayAndLoadsInOrder) {
  TRegistrationProbe p;
  p.pressKey(KEY_SPACE);  // leaves the title after one frame
  TGame g(p);
  startUp(g);

  const std::vector<std::string> files = {
      "title.png",    "fx1.ogg",      "track1.ogg",   "bee.png",      "bee2.png",
      "cloud.png",    "seed.png",     "flower01.png", "flower02.png", "flower03.png",
      "flower04.png", "tree2.png",    "grass.png",    "bush.png"};
  EXPECT_EQ(p.filesAtTitle, files) << "files registered before the display opens";

  std::vector<std::string> expected = {
      "SetAppTitle Petalhum",
      "OpenDisplay 1024x768x32 at 60",
      "SetPictureFlags " + std::to_string(PICTURE_MIPMAPPED),  // unfiltered: no other bit
      "HidePointer",
      "SetOrigin 512 384",
      "SetBlend " + std::to_string(BLEND_ALPHA),
      "LoadPicture incbin::title.png",
      "LoadSound incbin::fx1.ogg loop 0",
      "LoadSound incbin::track1.ogg loop 1",
      "PlaySound incbin::track1.ogg"};
  expected.insert(expected.end(), 10, "ReserveChannel");
  expected.push_back("Millisecs");                    // the seed
  expected.push_back("SetClearColour 255 255 255");  // the title begins
  EXPECT_EQ(describe(p.calls, 0, expected.size()), expected);

  // The ten reserved channels fill c in order; the music's is none of them.
  const std::vector<TCall> reserved = p.callsOf(TOp::ReserveChannel);
  ASSERT_EQ(g.c.size(), 10u);
  ASSERT_EQ(reserved.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(g.c[i], reserved[i].i) << "c[" << i << "]";
  }
  const TCall music = p.callsOf(TOp::PlaySound).at(0);
  EXPECT_EQ(std::count(g.c.begin(), g.c.end(), music.i), 0) << "music channel " << music.i;
  EXPECT_EQ(g.fxSound, p.soundNamed("incbin::fx1.ogg"));
  EXPECT_EQ(g.titleImage, p.imageNamed("incbin::title.png"));
}

TEST(StartUp, LoadsTheSheetsAfterTheTitleWithTheirCellsAndHandles) {
  TScriptedPlatform p;
  p.pressKey(KEY_SPACE);
  TGame g(p);
  startUp(g);

  // After the fade's last call (alpha back to 1), in this order:
  size_t fadeEnd = p.calls.size();
  while (fadeEnd > 0 && p.calls[fadeEnd - 1].op != TOp::SetAlpha) --fadeEnd;
  const std::vector<std::string> expected = {
      "LoadSheet incbin::bee.png 4x3 cells 7",
      "LoadPicture incbin::bee2.png",
      "LoadPicture incbin::seed.png",
      "LoadSheet incbin::cloud.png 18x24 cells 4",
      "LoadSheet incbin::flower01.png 9x18 cells 8",
      "LoadSheet incbin::flower02.png 9x18 cells 8",
      "LoadSheet incbin::flower03.png 9x18 cells 8",
      "LoadSheet incbin::flower04.png 9x18 cells 8",
      "LoadSheet incbin::tree2.png 46x62 cells 112",
      "LoadSheet incbin::grass.png 11x8 cells 8",
      "LoadSheet incbin::bush.png 21x12 cells 10",
      "SetClearColour 240 60 150",
      "Millisecs"};  // lastmus
  EXPECT_EQ(describe(p.calls, fadeEnd), expected);

  struct TSheet {
    const TImage* held;
    const char* path;
    float handleX, handleY;
  };
  const TSheet sheets[] = {
      {g.bee, "incbin::bee.png", 2, 2},          {g.bee2, "incbin::bee2.png", 8, 12},
      {g.seed, "incbin::seed.png", 0, 0},        {g.cloudimage, "incbin::cloud.png", 9, 24},
      {g.flower, "incbin::flower01.png", 4, 18}, {g.flower2, "incbin::flower02.png", 4, 18},
      {g.flower3, "incbin::flower03.png", 4, 18}, {g.flower4, "incbin::flower04.png", 4, 18},
      {g.tree, "incbin::tree2.png", 23, 62},     {g.grass, "incbin::grass.png", 6, 8},
      {g.bush, "incbin::bush.png", 10, 12},      {g.titleImage, "incbin::title.png", 128, 96}};
  for (const TSheet& s : sheets) {
    const TImage* image = p.imageNamed(s.path);
    ASSERT_NE(image, nullptr) << s.path;
    EXPECT_EQ(s.held, image) << s.path << ": the game holds another picture";
    EXPECT_EQ(image->firstCell, 0) << s.path;
    EXPECT_EQ(image->flags, PICTURE_MIPMAPPED) << s.path << ": loaded with other flags";
    EXPECT_EQ(image->handleX, s.handleX) << s.path;
    EXPECT_EQ(image->handleY, s.handleY) << s.path;
  }
}

TEST(StartUp, MakesTwoHundredAndOneBeesThenTheCloudFromTheClockSeed) {
  TScriptedPlatform p;
  p.clock = 4242424;
  p.pressKey(KEY_SPACE);
  TGame g(p);
  startUp(g);

  // The generator is seeded from the clock, and nothing draws from it
  // before the bees: three reals each, x, y, z.
  const TCall seedRead = p.calls.at(firstOf(p.calls, TOp::Millisecs));
  EXPECT_EQ(seedRead.j, 4242424);
  TRandom r;
  r.seed(seedRead.j);
  ASSERT_EQ(g.TDO_list.size(), 202u);
  for (size_t i = 0; i < 202; ++i) {
    const TDO& o = *g.TDO_list.at(i);
    const float x = static_cast<float>(r.real(-5000, 5000));
    const float y = static_cast<float>(r.real(10, 200));
    const float z = static_cast<float>(r.real(-5000, 5000));
    EXPECT_EQ(o.x, x) << "object " << i;
    EXPECT_EQ(o.z, z) << "object " << i;
    if (i < 201) {
      EXPECT_EQ(o.y, y) << "object " << i;
      EXPECT_EQ(o.kind, KINDBEE) << "object " << i;
      EXPECT_EQ(o.image, g.bee) << "object " << i;
      EXPECT_EQ(o.frame, 0) << "object " << i;
    }
  }
  const TDO& cloud = *g.TDO_list.at(201);
  EXPECT_EQ(&cloud, g.cloud.get()) << "the cloud is the last object";
  EXPECT_EQ(cloud.kind, KINDCLOUD);
  EXPECT_EQ(cloud.image, g.cloudimage);
  EXPECT_EQ(cloud.y, 128.0f);

  // The rest of the game state keeps its start values.
  EXPECT_EQ(g.currentFollowTDO, nullptr);
  const struct {
    const char* name;
    double actual, expected;
  } start[] = {{"cameraX", g.cameraX, 0},         {"cameraY", g.cameraY, 96},
               {"cameraZ", g.cameraZ, 0},         {"cameraXV", g.cameraXV, 0},
               {"cameraZV", g.cameraZV, 0},       {"cloudTimer", double(g.cloudTimer), 0},
               {"lastChannel", double(g.lastChannel), 3},
               {"prevChannel", double(g.prevChannel), 2},
               {"prevprevChannel", double(g.prevprevChannel), 1},
               {"foliageCount", double(g.foliageCount), 0},
               {"seedCount", double(g.seedCount), 0}, {"seedTimer", double(g.seedTimer), 0}};
  for (const auto& v : start) EXPECT_EQ(v.actual, v.expected) << v.name;
}

TEST(StartUp, DatesTheLastPlantingSound2000MsBackAcrossTheClocksWrap) {
  struct TCase {
    uint32_t clock;
    int32_t lastmus;
  };
  const TCase cases[] = {
      {1000000, 998000},
      {1500, -500},
      {0, -2000},
      {0x80000000u + 1500u, 2147483148},  // the signed clock wraps below its minimum
  };
  for (const TCase& c : cases) {
    TScriptedPlatform p;
    p.pacedClock = false;
    p.clock = c.clock;
    p.pressKey(KEY_SPACE);
    TGame g(p);
    startUp(g);
    EXPECT_EQ(g.lastmus, c.lastmus) << "clock " << c.clock;

    // So the first planting sounds at once.
    p.setLeftButton(true);
    const size_t before = p.callsOf(TOp::PlaySoundOn).size();
    framePass(g);
    EXPECT_EQ(p.callsOf(TOp::PlaySoundOn).size(), before + 1) << "clock " << c.clock;
  }
}

TEST(FramePass, SkyBandWorldStepCameraPlantingPresentThenEscape) {
  TScriptedPlatform p;
  p.pressKey(KEY_SPACE);
  p.onPresent = [](TScriptedPlatform& s, int frame) {
    if (frame == 37) s.pressKey(KEY_ESCAPE);
  };
  TGame g(p);
  EXPECT_EQ(petalhumMain(g), 0);
  ASSERT_EQ(p.frames, 37) << "1 title frame, 34 fade frames, 2 passes";

  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const size_t begin = firstOf(p.calls, TOp::ClearFrame, presentOf(p.calls, 34 + pass));
    const size_t end = presentOf(p.calls, 35 + pass) + 2;  // with the Escape test
    // The title left the scale at 4 x 4 and the first pass at whatever the
    // last object set: the band is drawn at 1 x 1 all the same.
    const std::vector<std::string> sky = {"ClearFrame", "SetColour 100 200 255", "SetScale 1 1",
                                          "FillRect -512 -384 1024 384",
                                          "SetColour 255 255 255"};
    EXPECT_EQ(describe(p.calls, begin, begin + sky.size()), sky);

    const size_t camera = firstOf(p.calls, TOp::KeyHeld, begin);
    const std::vector<std::string> tail = {
        "KeyHeld 37 -> 0", "PointerX -> 512", "KeyHeld 39 -> 0", "PointerX -> 512",
        "KeyHeld 38 -> 0", "PointerY -> 384", "KeyHeld 40 -> 0", "PointerY -> 384",
        "LeftButtonHeld -> 0", "Present " + std::to_string(35 + pass),
        "KeyHits 27 -> " + std::to_string(pass == 2 ? 1 : 0)};
    EXPECT_EQ(describe(p.calls, camera, end), tail);

    // Between the band and the camera only the world step: scales and cells,
    // and what the cloud reads. No other colour, alpha or state is set.
    const std::set<TOp> worldOps = {TOp::SetScale, TOp::DrawCell, TOp::PointerX, TOp::PointerY,
                                    TOp::Millisecs};
    size_t cells = 0;
    for (size_t i = begin + sky.size(); i < camera; ++i) {
      EXPECT_TRUE(worldOps.count(p.calls[i].op)) << "call " << describe(p.calls[i]);
      cells += p.calls[i].op == TOp::DrawCell;
    }
    // The camera has not moved: every object in front of z = 0 is drawn.
    size_t inFront = 0;
    for (size_t i = 0; i < g.TDO_list.size(); ++i) inFront += g.TDO_list.at(i)->z < 0;
    if (pass == 2) {
      EXPECT_EQ(cells, inFront);
    }
    EXPECT_GT(cells, 0u);
  }
  EXPECT_EQ(p.colour[0] + p.colour[1] + p.colour[2], 3 * 255);
  EXPECT_EQ(p.alpha, 1.0f);
}

TEST(FramePass, EscapeDuringTheTitleEndsTheLoopAfterOnePass) {
  TScriptedPlatform p;
  p.onPresent = [](TScriptedPlatform& s, int frame) {
    if (frame == 2) s.pressKey(KEY_ESCAPE);
    if (frame == 3) s.pressKey(KEY_SPACE);
  };
  TGame g(p);
  EXPECT_EQ(petalhumMain(g), 0);
  EXPECT_EQ(p.frames, 3 + 34 + 1) << "3 title frames, the fade, one whole pass";
  const std::vector<TCall> escapes = [&] {
    std::vector<TCall> out;
    for (const TCall& c : p.callsOf(TOp::KeyHits)) {
      if (c.i == KEY_ESCAPE) out.push_back(c);
    }
    return out;
  }();
  ASSERT_EQ(escapes.size(), 1u) << "only the main loop asks for Escape";
  EXPECT_EQ(escapes[0].j, 1);
  EXPECT_EQ(p.calls.back().op, TOp::KeyHits) << "the pass was presented in full first";
}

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
