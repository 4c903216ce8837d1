// The real platform with the game's input and clock scripted, for the meadow
// benchmark and the drawing tests: the game runs on the real renderer with a
// fixed seed, and draws nothing (no window at all) until show() opens the
// display, so a world can be grown quickly first.
#pragma once

#include <cstdint>
#include <functional>

#include "scripted.h"
#include "sdl_platform.h"

class TScriptedSdl : public TSdlPlatform {
 public:
  static constexpr uint32_t START_CLOCK = 1000000;  // ms; also the seed, as in the soak
  // Outside every scroll zone: the camera keeps still, the cloud hovers 500
  // units ahead of it.
  static constexpr int STILL_X = 512, STILL_Y = 384;
  // The grown meadow's script: the button held there (the title left at once).
  static void holdStill(TScriptedSdl& p, int) {
    p.button = true;
    p.x = STILL_X;
    p.y = STILL_Y;
  }

  explicit TScriptedSdl(TSdlOptions options = {}) : TSdlPlatform(options) {}

  std::function<void(TScriptedSdl&, int frame)> script;  // after every present
  bool button = false;
  int x = STILL_X, y = STILL_Y;  // the pointer, display pixels
  bool drawing = false;   // set by show(); cleared, frames are computed but not drawn

  void show() {
    TSdlPlatform::openDisplay(width_, height_, 32, 60);
    drawing = true;
  }
  int frames() const { return frames_; }

  bool openDisplay(int width, int height, int, int) override {
    width_ = width;
    height_ = height;
    return true;
  }
  int displayWidth() const override { return width_; }
  int displayHeight() const override { return height_; }
  // As the scripted platform: the clock steps 16, 17, 17 ms, then the script runs.
  void present() override {
    if (drawing) TSdlPlatform::present();
    ++frames_;
    clock_ += static_cast<uint32_t>(TScriptedPlatform::FRAME_MS[(frames_ - 1) % 3]);
    if (script) script(*this, frames_);
  }
  void fillRect(float x0, float y0, float w, float h) override {
    if (drawing) TSdlPlatform::fillRect(x0, y0, w, h);
  }
  void drawCell(const TImage* image, float x0, float y0, int cell) override {
    if (drawing) TSdlPlatform::drawCell(image, x0, y0, cell);
  }
  bool keyHeld(int) override { return false; }
  int keyHits(int) override { return 0; }
  bool leftButtonHeld() override { return button; }
  int pointerX() override { return x; }
  int pointerY() override { return y; }
  int32_t millisecs() override { return static_cast<int32_t>(clock_); }

 private:
  int width_ = 0, height_ = 0;
  int frames_ = 0;
  uint32_t clock_ = START_CLOCK;
};
