// Keyboard and mouse as the game polls them: SDL's events folded into held
// keys, counted key presses, the left button and the pointer; and where the
// picture lies in the window, for the pointer and for presentation.
#pragma once

#include <SDL.h>

#include <array>

// The Windows virtual-key number of an SDL key code (letters 65-90, digits
// 48-57, Return 13, Escape 27, Space 32, arrows 37-40 ...); 0 when none.
int virtualKey(SDL_Keycode key);

// The picture scaled to fit an area (a window or its drawable) and centred:
// bars left and right, or above and below.
struct TLetterbox {
  int x = 0, y = 0, w = 0, h = 0;  // from the area's top-left corner

  static TLetterbox fit(int pictureW, int pictureH, int areaW, int areaH);
  // The picture pixel under the area's pixel (areaX, areaY), clamped to the picture.
  int pictureX(int areaX, int pictureW) const;
  int pictureY(int areaY, int pictureH) const;
};

class TInputState {
 public:
  TInputState() { reset(); }

  // All keys and the button up, no presses counted: input starts.
  void reset();
  // Folds in one event from SDL's queue; called by the platform as it pumps.
  void handle(const SDL_Event& event);

  bool keyHeld(int key) const;
  // Presses of `key` since the last call for that key; clears its count.
  int takeKeyHits(int key);
  bool leftButtonHeld() const { return leftButton_; }
  // The pointer in window points, as SDL last reported it.
  int windowX() const { return windowX_; }
  int windowY() const { return windowY_; }
  void setPointer(int x, int y) {
    windowX_ = x;
    windowY_ = y;
  }

 private:
  void clearHits() { hits_.fill(0); }

  static constexpr int KEYS = 256;
  std::array<bool, KEYS> held_;
  std::array<int, KEYS> hits_;
  bool leftButton_ = false;
  int windowX_ = 0, windowY_ = 0;
};
