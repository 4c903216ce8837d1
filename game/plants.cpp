// Flowers, seeds and plants: growth, wilting, falling seeds, the foliage cap.
#include "game.h"

#include <algorithm>

namespace {

constexpr int32_t WILT_UPDATES = 30;      // length of wilting
constexpr double WILT_DIVISOR = 30.0;
constexpr int32_t GROWTH_STEP = 6;        // updates per growth cell
constexpr int32_t FLOWER_LAST_CELL = 7;
// 6.9, not 7: a wilting flower starts from its closed head, cell 6.
constexpr float FLOWER_WILT_CELLS = 6.9f;
constexpr int32_t TARGET_CHANCE = 200;    // one in this many flower updates
constexpr float GRAVITY = 1.0f;           // units per frame per frame
constexpr float SEED_DAMPING = 0.98f;
constexpr float LANDING_SPEED = -3.0f;    // slower than this plants; faster bounces
constexpr float BOUNCE = -0.7f;
constexpr int32_t FOLIAGE_CAP = 1000;     // plants counted before withering starts
constexpr double SPROUT_RANGE = 2000;     // units, in x and in z

// The cell of a wilting flower or plant: deathCounter / 30 of the way from 0
// to the last cell, in double precision, truncated.
int32_t wiltCell(int32_t deathCounter, double lastCell) {
  return static_cast<int32_t>(std::max(deathCounter / WILT_DIVISOR * lastCell, 0.0));
}

}  // namespace

void updateFlower(TGame& g, TDO& o) {
  if (o.lifeTimer > 0) o.lifeTimer -= 1;
  if (o.lifeTimer <= 0 && o.deathCounter <= 0) o.deathCounter = WILT_UPDATES;
  if (o.deathCounter > 0) {
    o.frame = wiltCell(o.deathCounter, double{FLOWER_WILT_CELLS});
    o.deathCounter -= 1;
    if (o.deathCounter <= 0) {
      o.killMe = 1;
      g.seedCount += 1;
    }
  } else {
    // Growth updates are bounded by the flower's life, so this cannot wrap.
    o.spawnTimer += 1;
    o.frame = std::min(FLOWER_LAST_CELL, o.spawnTimer / GROWTH_STEP);
  }
  if (g.platform.rand(TARGET_CHANCE, 1) == 1) g.currentFollowTDO = TRef<TDO>(&o);
}

void updateSeed(TGame& g, TDO& o) {
  o.yv = o.yv - GRAVITY;
  o.yv = o.yv * SEED_DAMPING;
  o.y = o.y + o.yv;
  if (o.y > 0) return;
  if (o.yv >= LANDING_SPEED) {
    o.killMe = 1;
    TRef<TDO> plant = TDO::New(g);
    plant->foliageMe(g, o.seedType);
    plant->x = o.x;
    plant->z = o.z;
  } else {
    o.yv = o.yv * BOUNCE;  // y stays at or below the ground
  }
}

void updatePlant(TGame& g, TDO& o) {
  // A plant may live for as long as the game runs; past its last growth cell
  // the count changes nothing, so it stops there instead of wrapping.
  if (o.spawnTimer < GROWTH_STEP * (o.maxFrame + 1)) o.spawnTimer += 1;
  // Stored only when it changes: a grown plant then writes nothing at all,
  // and a large meadow's walk does not have to write it back to memory.
  const int32_t cell = std::min(o.maxFrame, o.spawnTimer / GROWTH_STEP);
  if (o.frame != cell) o.frame = cell;
  if (g.foliageCount > FOLIAGE_CAP) {
    o.deathCounter = WILT_UPDATES;
    g.foliageCount -= 1;
  }
  if (o.deathCounter > 0) {
    o.frame = wiltCell(o.deathCounter, double(o.maxFrame));
    o.deathCounter -= 1;
    if (o.deathCounter <= 0) {
      o.killMe = 1;
      TRef<TDO> plant = TDO::New(g);
      plant->foliageMe(g, 0);
      plant->x = static_cast<float>(double{o.x} + g.platform.rnd(-SPROUT_RANGE, SPROUT_RANGE));
      plant->z = static_cast<float>(double{o.z} + g.platform.rnd(-SPROUT_RANGE, SPROUT_RANGE));
    }
  }
}
