// Bees: drifting, re-targeting, steering, pollination and the seed drop.
#include "game.h"

#include <cmath>

namespace {

constexpr int32_t RETARGET_CHANCE = 300;  // one in this many updates
constexpr float STEER = 0.2f;             // units per frame per frame
constexpr double HOVER = 150.0;           // units above the target
constexpr double HOVER_NOISE = 100.0;     // +- on the hover height per test
constexpr float POLLINATION_REACH = 20;   // units, in x and in z
constexpr int32_t POLLINATION = 2;        // lifeTimer per frame per bee
constexpr int32_t SEED_SPACING = 300;     // bee updates between seed drops
constexpr float DAMPING = 0.98f;
constexpr float FLOOR = 30;               // units; below it a bee is pushed up
constexpr float FLOOR_PUSH = 2.0f;

}  // namespace

void updateBee(TGame& g, TDO& o) {
  TPlatform& p = g.platform;
  if (p.rand(1, RETARGET_CHANCE) == 1) {
    o.following = 1;
    o.followTDO = g.currentFollowTDO;
  }
  if (o.followTDO && o.followTDO->killMe != 0) o.following = 0;

  if (o.following != 0 && o.followTDO) {
    TDO& t = *o.followTDO;
    if (o.x > t.x) o.xv -= STEER;
    if (o.x < t.x) o.xv += STEER;
    // Two independent tests, each with its own noise: a noisy spring toward
    // the hover height. Sums and comparisons in double precision.
    const double r1 = p.rnd(-HOVER_NOISE, HOVER_NOISE);
    if (double{o.y} > double{t.y} + HOVER + r1) o.yv -= STEER;
    const double r2 = p.rnd(-HOVER_NOISE, HOVER_NOISE);
    if (double{o.y} < double{t.y} + HOVER + r2) o.yv += STEER;
    if (o.z > t.z) o.zv -= STEER;
    if (o.z < t.z) o.zv += STEER;
    // Height plays no part, and neither does the target's kind.
    if (std::fabs(o.x - t.x) < POLLINATION_REACH && std::fabs(o.z - t.z) < POLLINATION_REACH) {
      t.lifeTimer -= POLLINATION;
    }
  }

  // Counts bee updates, not frames.
  if (g.seedTimer > 0) g.seedTimer -= 1;
  if (g.seedCount > 0 && g.seedTimer <= 0) {
    g.seedCount -= 1;
    TRef<TDO> s = TDO::New(g);
    s->seedMe(g);
    s->x = o.x;
    s->z = o.z;
    s->y = o.y;
    s->seedType = o.frame;
    g.seedTimer = SEED_SPACING;
  }

  o.x += static_cast<float>(p.rand(-1, 1));
  o.y += static_cast<float>(p.rand(-1, 1));
  o.zv *= DAMPING;
  o.xv *= DAMPING;
  o.yv *= DAMPING;
  o.x += o.xv;
  o.y += o.yv;
  o.z += o.zv;
  if (o.y < FLOOR) o.yv += FLOOR_PUSH;
}
