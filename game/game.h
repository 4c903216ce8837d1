// World objects and the game state: everything the game's logic shares.
#pragma once

#include <cstdint>
#include <vector>

#include "object_list.h"
#include "object_pool.h"
#include "platform.h"

// Values of TDO::kind.
constexpr int32_t KINDCLOUD = 0;
constexpr int32_t KINDBEE = 1;
constexpr int32_t KINDFLOWER = 2;
constexpr int32_t KINDFOLIAGE = 3;
constexpr int32_t KINDSEED = 4;

struct TGame;

// The one class of world objects: bee, flower, seed, plant (tree, bush,
// grass) or the cloud. Always held through shared references; never copied.
class TDO : public TShared {
 public:
  // Most of a large meadow is grown plants, and the world step visits every
  // object every frame: what such a plant reads then, with the reference
  // count, fills the first 64 bytes, which in the pool's blocks are one
  // cache line of their own; a walk fetches one line per plant, not two.
  float x = 0, y = 0, z = 0;       // world units; y up, ground at 0
  float xv = 0;                    // units per frame
  int32_t frame = 0;               // cell drawn, before frameOffset
  int32_t kind = 0;
  int32_t spawnTimer = 0;          // growth updates so far
  int32_t deathCounter = 0;        // wilting updates left
  int32_t killMe = 0;              // 1: leaves TDO_list at the end of the frame
  int32_t facing = 0;              // 1: drawn mirrored
  int32_t flipTimer = 0;           // frames until facing may change
  int32_t maxFrame = 0;            // plant: last growth cell
  int32_t frameOffset = 0;         // tree: first cell of its row
  const TImage* image = nullptr;   // a sprite sheet of the game state
  // -- the rest
  TRef<TDO> followTDO;             // bee: its target, a flower or the cloud
  float yv = 0, zv = 0;            // units per frame
  float dx = 0, dy = 0, dz = 0;    // the cloud's steering target
  int32_t rainTimer = 0;           // cloud: rain frames left
  int32_t lifeTimer = 0;           // flower: life frames left
  int32_t following = 0;           // bee: 1 while steering to followTDO
  int32_t seedType = 0;            // seed, plant: colour of the dropping bee

  TDO() = default;
  TDO(const TDO&) = delete;
  TDO& operator=(const TDO&) = delete;

  // Makes a plain bee at a random place and appends it to TDO_list.
  static TRef<TDO> New(TGame& g);
  // -1 when other.z >= z, else 1; the sort's comparison, never 0.
  int32_t Compare(const TDO& other) const { return CompareZ(z, other.z); }
  // The same on the two z values alone, which is all the list keeps.
  static int32_t CompareZ(float z, float otherZ) { return otherZ >= z ? -1 : 1; }

  // Role setters: each runs at most once, right after New.
  void flowerMe(TGame& g);
  void foliageMe(TGame& g, int32_t s);
  void cloudMe(TGame& g);
  void colourMe(TGame& g, int32_t n);
  void queenMe(TGame& g);
  void seedMe(TGame& g);

  // The world step: sort, update and draw every object, drop the marked ones.
  // Called by the frame loop once per frame.
  static void render(TGame& g);
};

// How TDO_list orders and drops objects: by z, far first, through Compare's
// rule, and once killMe is set. An object's z and killMe change only in its
// own update or right after it is made, as the list requires.
struct TDOOrder {
  static float key(const TDO& o) { return o.z; }
  static bool swaps(float left, float right) { return TDO::CompareZ(left, right) > 0; }
  static bool leaving(const TDO& o) { return o.killMe != 0; }
  // The line that holds what most objects need every frame.
  static const void* hot(const TDO& o) { return &o; }
};

// The whole game state. A test makes a fresh one over a scripted platform.
struct TGame {
  explicit TGame(TPlatform& p) : platform(p) {}
  TGame(const TGame&) = delete;
  TGame& operator=(const TGame&) = delete;

  TPlatform& platform;

  TObjectList<TDO, TDOOrder> TDO_list;  // every live world object
  TRef<TDO> currentFollowTDO;           // where re-targeting bees head
  std::vector<TChannel> c;              // the planting sound's ring of channels

  TImage* bee = nullptr;         // 7 cells: plain bee, coloured bees 1 to 6
  TImage* bee2 = nullptr;        // the queen
  TImage* seed = nullptr;
  TImage* cloudimage = nullptr;  // 4 cells: two poses, plain and raining
  TImage* flower = nullptr;      // the four flower looks, 8 growth cells each
  TImage* flower2 = nullptr;
  TImage* flower3 = nullptr;
  TImage* flower4 = nullptr;
  TImage* tree = nullptr;        // 8 colour rows of 14 growth cells
  TImage* grass = nullptr;       // 8 growth cells
  TImage* bush = nullptr;        // 10 growth cells

  float cameraX = 0, cameraXV = 0;
  float cameraY = 96;            // never changes
  float cameraZ = 0, cameraZV = 0;

  TRef<TDO> cloud;
  int32_t cloudTimer = 0;        // planting cool-down, frames
  int32_t lastChannel = 3;       // ring index of the latest planting sound
  int32_t prevChannel = 2;       // nothing assigns these two
  int32_t prevprevChannel = 1;
  int32_t lastmus = 0;           // clock of the latest planting sound, ms
  int32_t foliageCount = 0;      // plants counted
  int32_t seedCount = 0;         // seeds waiting to be dropped
  int32_t seedTimer = 0;         // bee updates until the next drop may come

  // Held by the main routine for the whole run.
  TImage* titleImage = nullptr;
  TSound* fxSound = nullptr;
  bool mainRan = false;
};

// Main routine: start-up, title, then one frame pass per displayed frame
// until Escape. Returns 0. A second call returns 0 and does nothing.
int petalhumMain(TGame& g);
// The start-up, title screen and fade, and the making of the first world:
// everything before the first frame pass.
void startUp(TGame& g);
// One pass of the frame loop: background, world step, camera, planting, present.
void framePass(TGame& g);
// The fourteen embedded files, in the order they are registered.
extern const char* const EMBEDDED_FILES[14];
// Registers the fourteen embedded files by name (first step of start-up).
void registerFiles(TGame& g);
// Loads the sprite sheets into the game state and sets their handle points.
void loadSheets(TGame& g);

// Title screen and fade on the title picture; returns when the fade is over.
void titleScreen(TGame& g, TImage* titleImage);
// Camera step: arrow keys and the pointer's scroll zones, move, damping.
void cameraStep(TGame& g);
// Planting: cool-down, and a flower under the cloud while the button is held.
void planting(TGame& g);

// Kind updates, run by the world step right before each object is drawn.
void updateCloud(TGame& g, TDO& o);
void updateBee(TGame& g, TDO& o);
void updateFlower(TGame& g, TDO& o);
void updateSeed(TGame& g, TDO& o);
void updatePlant(TGame& g, TDO& o);
// The kind update that the object's kind selects (none for an unknown kind).
void updateKind(TGame& g, TDO& o);
// Drawing step: projection through the camera, facing, one cell drawn.
void drawStep(TGame& g, TDO& o);
