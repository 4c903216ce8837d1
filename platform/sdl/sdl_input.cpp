// Keyboard and mouse state from SDL's events; the letterbox.
#include "sdl_input.h"

#ifdef SDL_VIDEO_DRIVER_X11
#include <SDL_syswm.h>  // elsewhere it brings in windows.h, whose min and max are macros
#endif

#include <algorithm>
#include <cmath>
#include <utility>

int virtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    default: return 0;
  }
}

TLetterbox TLetterbox::fit(int pictureW, int pictureH, int areaW, int areaH) {
  TLetterbox box;
  if (pictureW <= 0 || pictureH <= 0 || areaW <= 0 || areaH <= 0) return box;
  const double scale = std::min(static_cast<double>(areaW) / pictureW,
                                static_cast<double>(areaH) / pictureH);
  box.w = std::clamp(static_cast<int>(std::lround(pictureW * scale)), 1, areaW);
  box.h = std::clamp(static_cast<int>(std::lround(pictureH * scale)), 1, areaH);
  box.x = (areaW - box.w) / 2;
  box.y = (areaH - box.h) / 2;
  return box;
}

namespace {

// The picture pixel whose span holds the centre of area pixel `at`.
int toPicture(int at, int boxAt, int boxSize, int pictureSize) {
  if (boxSize <= 0) return 0;
  const double picture = (at + 0.5 - boxAt) * pictureSize / boxSize;
  return std::clamp(static_cast<int>(std::floor(picture)), 0, pictureSize - 1);
}

}  // namespace

int TLetterbox::pictureX(int areaX, int pictureW) const {
  return toPicture(areaX, x, w, pictureW);
}

int TLetterbox::pictureY(int areaY, int pictureH) const {
  return toPicture(areaY, y, h, pictureH);
}

void TInputState::watchSystemEvents() {
#ifdef SDL_VIDEO_DRIVER_X11
  // SDL (2.26) reports a key that was down as focus came back as pressed:
  // a modifier at once, any other key at its first auto-repeat. Only X11's
  // own events tell the two apart from a press.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void TInputState::reset() {
  held_.fill(false);
  clearHits();
  heldOver_.fill(false);
  focusIn_ = TFocusIn::NONE;
  heldOverCodes_.reset();
  pressHeldOver_ = false;
  leftButton_ = false;
}

bool TInputState::keyHeld(int key) const { return key >= 0 && key < KEYS && held_[key]; }

int TInputState::takeKeyHits(int key) {
  if (key < 0 || key >= KEYS) return 0;
  const int hits = hits_[key];
  hits_[key] = 0;
  return hits;
}

#ifdef SDL_VIDEO_DRIVER_X11
void TInputState::handleSystemEvent(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message.msg.x11.event;
  const TFocusIn focusIn = std::exchange(focusIn_, TFocusIn::NONE);
  switch (event.type) {
    case FocusIn:
      focusIn_ = TFocusIn::SYSTEM;
      break;
    case KeymapNotify:
      // X11 sends the keymap right after each focus change (and when the
      // pointer comes in, which changes nothing here).
      if (focusIn != TFocusIn::SDL) break;
      for (size_t code = 0; code < heldOverCodes_.size(); ++code) {
        heldOverCodes_[code] = (event.xkeymap.key_vector[code / 8] >> (code % 8)) & 1;
      }
      break;
    case KeyPress:
      pressHeldOver_ = heldOverCodes_[event.xkey.keycode & 255];
      break;
    case KeyRelease:
      heldOverCodes_[event.xkey.keycode & 255] = false;
      break;
    default:
      break;
  }
}
#endif

void TInputState::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int key = virtualKey(event.key.keysym.sym);
      const bool heldOver = std::exchange(pressHeldOver_, false) || focusIn_ == TFocusIn::SDL;
      if (key == 0) break;
      const bool down = event.type == SDL_KEYDOWN;
      if (down && heldOver) heldOver_[key] = true;
      // Auto-repeat sends more downs while the key is held: not presses.
      if (down && !event.key.repeat && !heldOver_[key]) ++hits_[key];
      if (!down) heldOver_[key] = false;
      held_[key] = down;
      break;
    }
    case SDL_MOUSEMOTION:
      setPointer(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      setPointer(event.button.x, event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT) {
        leftButton_ = event.type == SDL_MOUSEBUTTONDOWN;
      }
      break;
    case SDL_WINDOWEVENT:
      // Presses made while another program had the keyboard, or before it
      // left, do not carry over; keys let go elsewhere never report going up.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        reset();
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        clearHits();
        if (focusIn_ == TFocusIn::SYSTEM) focusIn_ = TFocusIn::SDL;
      }
      break;
#ifdef SDL_VIDEO_DRIVER_X11
    case SDL_SYSWMEVENT:
      if (event.syswm.msg) handleSystemEvent(*event.syswm.msg);
      break;
#endif
    default:
      break;  // SDL_QUIT among them: only Escape ends the game
  }
}
