// World objects: making them, and the role setters that turn them into
// flowers, plants, seeds, the cloud, coloured bees and the queen.
#include "game.h"

#include <algorithm>

namespace {

// Plant counts at which a milestone bee appears; 0 is the queen.
struct TMilestone {
  int32_t count;
  int32_t colour;
};
constexpr TMilestone MILESTONES[] = {{100, 1}, {150, 2}, {200, 3}, {250, 4},
                                     {300, 5}, {350, 6}, {500, 0}};

constexpr int32_t FLOWER_LIFE = 1600;  // frames
constexpr float CLOUD_HEIGHT = 128;    // where the cloud is made

}  // namespace

TRef<TDO> TDO::New(TGame& g) {
  TRef<TDO> o = makeShared<TDO>();
  // Three draws in this order, each stored as the nearest 32-bit float.
  o->x = static_cast<float>(g.platform.rnd(-5000, 5000));
  o->y = static_cast<float>(g.platform.rnd(10, 200));
  o->z = static_cast<float>(g.platform.rnd(-5000, 5000));
  g.TDO_list.append(o);
  o->image = g.bee;
  o->kind = KINDBEE;
  o->frame = 0;
  return o;
}

void TDO::flowerMe(TGame& g) {
  TImage* const looks[4] = {g.flower, g.flower2, g.flower3, g.flower4};
  image = looks[g.platform.rand(0, 3)];
  kind = KINDFLOWER;
  g.currentFollowTDO = TRef<TDO>(this);
  y = 0;
  lifeTimer = FLOWER_LIFE;
}

void TDO::foliageMe(TGame& g, int32_t s) {
  y = 0;
  g.foliageCount += 1;
  seedType = s;
  for (const TMilestone& m : MILESTONES) {
    if (g.foliageCount != m.count) continue;
    TRef<TDO> b = New(g);
    if (m.colour > 0) {
      b->colourMe(g, m.colour);
    } else {
      b->queenMe(g);
    }
    b->followTDO = g.cloud;
    b->following = 1;
  }
  kind = KINDFOLIAGE;
  int32_t type = g.platform.rand(0, 10);
  if (type < 2) {
    image = g.tree;
    maxFrame = 13;
    frameOffset = seedType * 14;
  } else if (type < 4) {
    image = g.bush;
    maxFrame = 9;
  } else {
    image = g.grass;
    maxFrame = 7;
  }
}

void TDO::cloudMe(TGame& g) {
  image = g.cloudimage;
  kind = KINDCLOUD;
  y = CLOUD_HEIGHT;
}

void TDO::colourMe(TGame& g, int32_t n) {
  image = g.bee;
  frame = std::min(6, n);
}

void TDO::queenMe(TGame& g) {
  image = g.bee2;
  frame = 0;
}

void TDO::seedMe(TGame& g) {
  image = g.seed;
  frame = 0;
  kind = KINDSEED;
}
