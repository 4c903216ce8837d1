// The camera: arrow keys and the pointer's scroll zones, with momentum.
#include "game.h"

namespace {

constexpr float ACCELERATION = 0.2f;  // units per frame per frame
constexpr float DAMPING = 0.93f;
// Scroll zones, as fractions of the display size.
constexpr float LEFT_ZONE = 0.2f;
constexpr float RIGHT_ZONE = 0.8f;
constexpr float UPPER_ZONE = 0.5f;
constexpr float BOTTOM_ZONE = 0.8f;

float limit(int displaySize, float fraction) {
  return static_cast<float>(displaySize) * fraction;
}

}  // namespace

void cameraStep(TGame& g) {
  TPlatform& p = g.platform;
  // Each test counts once: the pointer is asked only when the key is not held.
  if (p.keyHeld(KEY_LEFT) ||
      static_cast<float>(p.pointerX()) < limit(p.displayWidth(), LEFT_ZONE)) {
    g.cameraXV += ACCELERATION;
  }
  if (p.keyHeld(KEY_RIGHT) ||
      static_cast<float>(p.pointerX()) > limit(p.displayWidth(), RIGHT_ZONE)) {
    g.cameraXV -= ACCELERATION;
  }
  if (p.keyHeld(KEY_UP) ||
      static_cast<float>(p.pointerY()) < limit(p.displayHeight(), UPPER_ZONE)) {
    g.cameraZV -= ACCELERATION;
  }
  if (p.keyHeld(KEY_DOWN) ||
      static_cast<float>(p.pointerY()) > limit(p.displayHeight(), BOTTOM_ZONE)) {
    g.cameraZV += ACCELERATION;
  }
  // The move comes before the damping, so a frame's displacement includes
  // that frame's acceleration.
  g.cameraX += g.cameraXV;
  g.cameraZ += g.cameraZV;
  g.cameraXV *= DAMPING;
  g.cameraZV *= DAMPING;
}
