// The scripted platform: runs the game with no window and no sound card.
//
// A manual clock, input set by the test before each frame (or by a script
// called at every present), and a record of every drawing, sound and input
// call. Used by tests, benchmarks and long simulated sessions.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "sound.h"

enum class TOp {
  SetAppTitle, OpenDisplay, Present, SetPictureFlags, SetOrigin, SetBlend, SetClearColour,
  ClearFrame, SetColour, SetAlpha, SetScale, FillRect, DrawCell, LoadPicture, LoadSheet,
  LoadSound, PlaySound, PlaySoundOn, ReserveChannel, SetChannelVolume, HidePointer, KeyHeld,
  KeyHits, LeftButtonHeld, PointerX, PointerY, Millisecs
};

// One recorded call. Which fields hold what depends on the operation:
//   SetOrigin/SetScale: a, b        FillRect: a, b, c, d      SetAlpha: a
//   SetColour/SetClearColour: i, j, k                          DrawCell: a, b (position), i (cell), image
//   OpenDisplay: i, j (size), k (depth)                        LoadSheet: text, i, j (cell size), k (count)
//   LoadPicture/LoadSound: text (path), i (loop flag for sounds)  PlaySound: sound, i (channel)
//   PlaySoundOn: sound, i (channel)  SetChannelVolume: i (channel), a (volume)  ReserveChannel: i
//   KeyHeld/KeyHits: i (key), j (answer)   LeftButtonHeld/PointerX/PointerY/Millisecs: j (answer)
//   Present: i (frames presented so far, counting this one)
struct TCall {
  TOp op;
  float a = 0, b = 0, c = 0, d = 0;
  int i = 0, j = 0, k = 0;
  const TImage* image = nullptr;
  const TSound* sound = nullptr;
  std::string text = {};
};

class TScriptedPlatform : public TPlatform {
 public:
  TScriptedPlatform();

  // The paced clock's steps, frame after frame: 60 frames in 1000 ms.
  static constexpr int FRAME_MS[3] = {16, 17, 17};

  // --- What the test controls ----------------------------------------------
  bool record = true;             // keep a record of calls in `calls`
  uint32_t clock = 1000000;       // the millisecond clock
  bool pacedClock = true;         // present advances the clock 16, 17, 17 ms
  // Called after every present, with the number of frames presented so far:
  // the place to change input between frames.
  std::function<void(TScriptedPlatform&, int frame)> onPresent;

  void pressKey(int key, int times = 1) { hits_[key] += times; }  // a tap: counted, not held
  void holdKey(int key, bool held);
  void setLeftButton(bool held) { leftButton_ = held; }
  void setPointer(int x, int y) { pointerX_ = x; pointerY_ = y; }

  // --- What the test reads -------------------------------------------------
  std::vector<TCall> calls;
  int frames = 0;                 // presents so far
  std::vector<TCall> callsOf(TOp op) const;
  const TImage* imageNamed(const std::string& path) const;
  const TSound* soundNamed(const std::string& path) const;
  // Drawing state as the game left it.
  float originX = 0, originY = 0, scaleX = 1, scaleY = 1, alpha = 1;
  int colour[3] = {255, 255, 255}, clearColour[3] = {0, 0, 0}, blend = BLEND_SOLID;
  int pictureFlags = 0;
  bool pointerHidden = false;
  std::string appTitle;
  std::map<TChannel, float> channelVolume;   // every channel's current volume

  // --- The platform ------------------------------------------------------------
  void setAppTitle(const std::string& title) override;
  bool openDisplay(int width, int height, int depth, int hz) override;
  int displayWidth() const override { return width_; }
  int displayHeight() const override { return height_; }
  void present() override;
  void setDefaultPictureFlags(int flags) override;
  void setOrigin(float x, float y) override;
  void setBlend(int mode) override;
  void setClearColour(int r, int g, int b) override;
  void clearFrame() override;
  void setColour(int r, int g, int b) override;
  void setAlpha(float a) override;
  void setScale(float sx, float sy) override;
  void fillRect(float x, float y, float w, float h) override;
  void drawCell(const TImage* image, float x, float y, int cell) override;
  TImage* loadPicture(const std::string& path) override;
  TImage* loadSheet(const std::string& path, int cellW, int cellH, int firstCell,
                    int cellCount) override;
  TSound* loadSound(const std::string& path, bool loop) override;
  TChannel playSound(TSound* sound) override;
  void playSoundOn(TSound* sound, TChannel channel) override;
  TChannel reserveChannel() override;
  void setChannelVolume(TChannel channel, float volume) override;
  void hidePointer() override;
  bool keyHeld(int key) override;
  int keyHits(int key) override;
  bool leftButtonHeld() override;
  int pointerX() override;
  int pointerY() override;
  int32_t millisecs() override;

 private:
  void note(TCall call) {
    if (record) calls.push_back(std::move(call));
  }
  int width_ = 0, height_ = 0;
  std::set<int> held_;
  std::map<int, int> hits_;
  bool leftButton_ = false;
  int pointerX_ = 512, pointerY_ = 384;
  TChannel nextChannel_ = 1;
  std::deque<std::unique_ptr<TImage>> images_;
  std::deque<std::unique_ptr<TSound>> sounds_;
};
