// The cloud: steering after the pointer, its animation, and planting under it.
#include "game.h"

namespace {

constexpr float POINTER_TO_X = 1.9f;      // pointer pixels per world unit across
constexpr float AHEAD = 500.0f;           // units in front of the camera
constexpr float POINTER_TO_Z = 1.1f;      // pointer pixels per world unit in depth
constexpr float CLOUD_FLIGHT = 64.0f;     // the height the cloud steers to
constexpr int32_t POSE_MS = 600;          // plain cloud: pose change
constexpr int32_t RAIN_MS = 200;          // raining cloud: pose change
constexpr float CLOUD_STEER = 2.1f;
constexpr float CLOUD_DAMPING = 0.9f;

constexpr int32_t PLANT_COOLDOWN = 20;    // frames between plantings
constexpr int32_t RAIN_FRAMES = 30;
constexpr int32_t SOUND_GAP_MS = 1970;    // least time between planting sounds
constexpr int32_t RING = 10;              // channels in the ring
// The planting sound's volumes: the new play, the previous one, and the two
// fixed channels of the ladder.
constexpr float VOLUME_NEW = 0.3f;
constexpr float VOLUME_PREVIOUS = 0.15f;
constexpr float VOLUME_PREV = 0.07f;
constexpr float VOLUME_PREVPREV = 0.0f;

// Non-negative remainder of (t / step) mod 2: the clock may be negative.
int32_t pose(int32_t t, int32_t step) { return ((t / step) % 2 + 2) % 2; }

void steer(float& position, float target, float& velocity) {
  if (position > target) velocity -= CLOUD_STEER;
  if (position < target) velocity += CLOUD_STEER;
}

}  // namespace

void updateCloud(TGame& g, TDO& o) {
  TPlatform& p = g.platform;
  const int32_t fromCentreX = p.pointerX() - p.displayWidth() / 2;
  o.dx = static_cast<float>(-fromCentreX) / POINTER_TO_X + g.cameraX;
  const float ahead = g.cameraZ - AHEAD;
  const int32_t fromCentreY = p.pointerY() - p.displayHeight() / 2;
  o.dz = ahead + static_cast<float>(fromCentreY) / POINTER_TO_Z;
  o.dy = CLOUD_FLIGHT;

  o.frame = pose(p.millisecs(), POSE_MS);
  if (o.rainTimer > 0) {
    o.frame = 2 + pose(p.millisecs(), RAIN_MS);
    o.rainTimer -= 1;
  }

  steer(o.x, o.dx, o.xv);
  steer(o.y, o.dy, o.yv);
  steer(o.z, o.dz, o.zv);
  o.zv *= CLOUD_DAMPING;
  o.xv *= CLOUD_DAMPING;
  o.yv *= CLOUD_DAMPING;
  o.x += o.xv;
  o.y += o.yv;
  o.z += o.zv;
}

void planting(TGame& g) {
  TPlatform& p = g.platform;
  if (g.cloudTimer > 0) g.cloudTimer -= 1;
  if (!(p.leftButtonHeld() && g.cloudTimer <= 0)) return;

  TRef<TDO> flower = TDO::New(g);
  flower->flowerMe(g);
  flower->x = g.cloud->x;
  flower->z = g.cloud->z;
  g.cloudTimer = PLANT_COOLDOWN;
  g.cloud->rainTimer = RAIN_FRAMES;

  // The clock wraps; the gap is read as a signed difference.
  const auto gap = static_cast<int32_t>(static_cast<uint32_t>(p.millisecs()) -
                                        static_cast<uint32_t>(g.lastmus));
  if (gap < SOUND_GAP_MS) return;
  p.setChannelVolume(g.c[g.prevprevChannel], VOLUME_PREVPREV);
  p.setChannelVolume(g.c[g.prevChannel], VOLUME_PREV);
  p.setChannelVolume(g.c[g.lastChannel], VOLUME_PREVIOUS);
  g.lastChannel = (g.lastChannel + 1) % RING;
  p.setChannelVolume(g.c[g.lastChannel], VOLUME_NEW);
  p.playSoundOn(g.fxSound, g.c[g.lastChannel]);
  g.lastmus = p.millisecs();
}
