// The title screen and its fade to white.
#include "game.h"

namespace {

constexpr float TITLE_SCALE = 4.0f;  // 256 x 192 fills 1024 x 768
constexpr float FADE_STEP = 0.03f;   // alpha per frame

bool leaveTitle(TPlatform& p) {
  // The first condition that holds ends the test; later keys keep their hits.
  return p.leftButtonHeld() || p.keyHits(KEY_SPACE) > 0 || p.keyHits(KEY_RETURN) > 0 ||
         p.keyHits(KEY_Z) > 0;
}

}  // namespace

void titleScreen(TGame& g, TImage* titleImage) {
  TPlatform& p = g.platform;
  TPlatform::centreHandle(titleImage);
  p.setClearColour(255, 255, 255);
  p.setScale(TITLE_SCALE, TITLE_SCALE);

  do {
    p.clearFrame();
    p.drawCell(titleImage, 0, 0, 0);
    p.present();
  } while (!leaveTitle(p));

  // The step comes before the drawing: the first frame is at 0.97, the 34th
  // at just below 0, which shows plain white.
  float alpha = 1.0f;
  do {
    alpha -= FADE_STEP;
    p.clearFrame();
    p.setAlpha(alpha);
    p.drawCell(titleImage, 0, 0, 0);
    p.present();
  } while (alpha > 0);
  p.setAlpha(1.0f);
}
