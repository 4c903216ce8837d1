// Keyboard and mouse as the game polls them: SDL's events folded into held
// keys, counted key presses, the left button and the pointer; and where the
// picture lies in the window, for the pointer and for presentation.
#pragma once

#include <SDL.h>

#include <array>
#include <bitset>

struct SDL_SysWMmsg;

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

// Key counts are all cleared when the program loses or regains focus, and a
// key that is down when focus comes back is not a press: it counts only once
// it has been let go and pressed again.
class TInputState {
 public:
  TInputState() { reset(); }

  // Asks SDL for the system's own events where they tell which keys were
  // down as focus came back (X11's). Once SDL's video has started.
  static void watchSystemEvents();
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
  void handleSystemEvent(const SDL_SysWMmsg& message);

  static constexpr int KEYS = 256;
  std::array<bool, KEYS> held_;
  std::array<int, KEYS> hits_;
  // Down as focus came back, not yet let go: their key-downs are no presses.
  std::array<bool, KEYS> heldOver_;
  // Where SDL is in taking in a focus change from X11: the system's event
  // for it came, then SDL's; until the system's next event, the key-downs
  // SDL sends are of keys it found down (modifiers).
  enum class TFocusIn { NONE, SYSTEM, SDL };
  TFocusIn focusIn_ = TFocusIn::NONE;
  // The keys down as focus came back, by the system's own numbers (X11
  // keycodes), from the keymap that follows a focus change; and whether the
  // system's last key press was of one of them, for the key-down SDL makes of it.
  std::bitset<256> heldOverCodes_;
  bool pressHeldOver_ = false;
  bool leftButton_ = false;
  int windowX_ = 0, windowY_ = 0;
};
