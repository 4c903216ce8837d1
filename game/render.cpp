// The world step: depth sort, kind updates and drawing, removal.
#include "game.h"

namespace {

constexpr float DEPTH_DIVISOR = 400.0f;  // world units per unit of depth
constexpr float SCALE_NUMERATOR = 8.0f;  // world units per sheet pixel
constexpr int32_t FLIP_HOLD = 30;        // frames between changes of facing

}  // namespace

void TDO::render(TGame& g) {
  // Sorting by the z of the end of the previous frame fixes this frame's
  // drawing order: far objects first.
  g.TDO_list.sort();

  g.TDO_list.walk([&g](TDO& o) {
    updateKind(g, o);
    drawStep(g, o);
  });

  // Objects marked this frame leave the list; one that a bee or
  // currentFollowTDO still names lives on, readable, until that goes too.
  g.TDO_list.removeLeaving();
}

void updateKind(TGame& g, TDO& o) {
  switch (o.kind) {
    case KINDCLOUD: updateCloud(g, o); break;
    case KINDBEE: updateBee(g, o); break;
    case KINDFLOWER: updateFlower(g, o); break;
    case KINDFOLIAGE: updatePlant(g, o); break;
    case KINDSEED: updateSeed(g, o); break;
    default: break;  // no behaviour: drawn as it is
  }
}

void drawStep(TGame& g, TDO& o) {
  const float depth = (o.z - g.cameraZ) / DEPTH_DIVISOR;
  if (o.flipTimer >= 0) o.flipTimer -= 1;
  if (o.xv > 0 && o.flipTimer <= 0) {
    o.facing = 0;
    o.flipTimer = FLIP_HOLD;
  }
  if (o.xv < 0 && o.flipTimer <= 0) {
    o.facing = 1;
    o.flipTimer = FLIP_HOLD;
  }
  // At or behind the camera nothing is drawn; its scale would be infinite
  // or mirrored, and no later cell is drawn without a scale of its own.
  if (depth >= 0) return;
  const float scale = SCALE_NUMERATOR / depth;  // negative: depth < 0
  if (o.facing == 0) {
    g.platform.setScale(-scale, -scale);
  } else {
    g.platform.setScale(scale, -scale);
  }
  g.platform.drawCell(o.image, (o.x - g.cameraX) / depth, (o.y - g.cameraY) / depth,
                      o.frame + o.frameOffset);
}
