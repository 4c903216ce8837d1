// Start-up and the frame loop: the game's main routine.
#include <string>

#include "embedded.h"
#include "game.h"

// registerFiles registers these in this order; loadSheets and startUp then load each one by name
// through embedded().
const char* const EMBEDDED_FILES[14] = {
    "title.png", "fx1.ogg", "track1.ogg", "bee.png", "bee2.png", "cloud.png", "seed.png",
    "flower01.png", "flower02.png", "flower03.png", "flower04.png", "tree2.png", "grass.png",
    "bush.png"};

namespace {

constexpr int DISPLAY_W = 1024, DISPLAY_H = 768, DISPLAY_DEPTH = 32, DISPLAY_HZ = 60;
constexpr int RING_CHANNELS = 10;
constexpr int START_BEES = 201;
// The planting sound needs a gap of at least 1970 ms, so backdating lastmus by 2000 lets the first
// planting sound at once: clock 5000 gives lastmus 3000, and a planting at 5010 sees a gap of
// 2010.
constexpr int32_t FIRST_SOUND_BACKDATE_MS = 2000;  // the first planting sounds at once
constexpr int SKY[3] = {100, 200, 255};
constexpr int GROUND[3] = {240, 60, 150};

std::string embedded(const char* name) { return std::string(EMBEDDED_PREFIX) + name; }

}  // namespace

void registerFiles(TGame& g) {
  for (const char* name : EMBEDDED_FILES) g.platform.registerFile(name, embeddedAsset(name));
}

void loadSheets(TGame& g) {
  TPlatform& p = g.platform;
  g.bee = p.loadSheet(embedded("bee.png"), 4, 3, 0, 7);
  TPlatform::setHandle(g.bee, 2, 2);
  g.bee2 = p.loadPicture(embedded("bee2.png"));
  TPlatform::setHandle(g.bee2, 8, 12);
  g.seed = p.loadPicture(embedded("seed.png"));  // handle stays at its corner
  g.cloudimage = p.loadSheet(embedded("cloud.png"), 18, 24, 0, 4);
  TPlatform::setHandle(g.cloudimage, 9, 24);
  g.flower = p.loadSheet(embedded("flower01.png"), 9, 18, 0, 8);
  g.flower2 = p.loadSheet(embedded("flower02.png"), 9, 18, 0, 8);
  g.flower3 = p.loadSheet(embedded("flower03.png"), 9, 18, 0, 8);
  g.flower4 = p.loadSheet(embedded("flower04.png"), 9, 18, 0, 8);
  for (TImage* f : {g.flower, g.flower2, g.flower3, g.flower4}) TPlatform::setHandle(f, 4, 18);
  // 112 cells are 8 colour rows of 14, which foliageMe selects through frameOffset = seedType *
  // 14.
  g.tree = p.loadSheet(embedded("tree2.png"), 46, 62, 0, 112);
  g.grass = p.loadSheet(embedded("grass.png"), 11, 8, 0, 8);
  g.bush = p.loadSheet(embedded("bush.png"), 21, 12, 0, 10);
  TPlatform::setHandle(g.tree, 23, 62);
  TPlatform::setHandle(g.grass, 6, 8);
  TPlatform::setHandle(g.bush, 10, 12);
}

void startUp(TGame& g) {
  TPlatform& p = g.platform;
  registerFiles(g);
  p.setAppTitle("Petalhum");
  p.openDisplay(DISPLAY_W, DISPLAY_H, DISPLAY_DEPTH, DISPLAY_HZ);
  p.setDefaultPictureFlags(PICTURE_MIPMAPPED);  // unfiltered: sharp when enlarged
  p.hidePointer();
  // With the origin at the display's centre, a cell drawn at (0, 0) lands mid-screen, and
  // framePass's sky rectangle starts at (-w/2, -h/2).
  p.setOrigin(static_cast<float>(p.displayWidth() / 2), static_cast<float>(p.displayHeight() / 2));
  p.setBlend(BLEND_ALPHA);
  g.titleImage = p.loadPicture(embedded("title.png"));
  g.fxSound = p.loadSound(embedded("fx1.ogg"), false);
  p.playSound(p.loadSound(embedded("track1.ogg"), true));  // loops for the whole run
  // planting steps its ring index modulo 10, so the ring must keep exactly RING_CHANNELS entries.
  g.c.assign(RING_CHANNELS, 0);
  for (int i = 0; i < RING_CHANNELS; ++i) g.c[i] = p.reserveChannel();
  // Seeded before any object is made, so the positions TDO::New draws differ from run to run.
  p.seedRnd(p.millisecs());

  titleScreen(g, g.titleImage);

  loadSheets(g);
  p.setClearColour(GROUND[0], GROUND[1], GROUND[2]);
  // The cloud is made last, so its New call first appends it as a bee before cloudMe turns it into
  // the cloud.
  for (int i = 0; i < START_BEES; ++i) TDO::New(g);
  g.cloud = TDO::New(g);
  g.cloud->cloudMe(g);
  g.lastmus = static_cast<int32_t>(static_cast<uint32_t>(p.millisecs()) -
                                   static_cast<uint32_t>(FIRST_SOUND_BACKDATE_MS));
}

void framePass(TGame& g) {
  TPlatform& p = g.platform;
  p.clearFrame();
  // The sky band over the upper half; the lower half keeps the ground colour.
  const int w = p.displayWidth(), h = p.displayHeight();
  p.setColour(SKY[0], SKY[1], SKY[2]);
  p.setScale(1, 1);
  // At 1024 by 768 this fills from (-512, -384), 1024 wide and 384 high: the upper half.
  p.fillRect(static_cast<float>((-w) / 2), static_cast<float>((-h) / 2), static_cast<float>(w),
             static_cast<float>(h / 2));
  p.setColour(255, 255, 255);
  TDO::render(g);  // draws with the camera of the previous pass
  cameraStep(g);
  planting(g);
  p.present();
}

int petalhumMain(TGame& g) {
  // Only the first call runs start-up and the loop.
  if (g.mainRan) return 0;
  g.mainRan = true;
  startUp(g);
  do {
    framePass(g);
  } while (g.platform.keyHits(KEY_ESCAPE) == 0);
  return 0;
}
