// Audio output: the software mixer on SDL2's audio callback.
//
// The real platform owns one TAudio and forwards the game's sound calls to it.
// Mixing runs on SDL's audio thread; these calls come from the game's thread.
#pragma once

#include <memory>

#include "platform.h"
#include "sound.h"

class TMixer;

class TAudio {
 public:
  TAudio();
  ~TAudio();  // stops the device

  // Opens the audio device at 44.1 kHz, stereo, 16-bit. When no device can
  // be opened, prints one warning line on stderr and runs silent: every
  // other call stays valid.
  void open();
  void close();
  bool silent() const;

  TChannel reserveChannel();                    // a channel that plays nothing yet
  TChannel play(TSound* sound);                 // on a fresh channel, volume 1.0
  void playOn(TSound* sound, TChannel channel);  // restarts it, keeps its volume
  void setVolume(TChannel channel, float volume);  // linear gain, applies at once

 private:
  std::unique_ptr<TMixer> mixer_;
  unsigned device_ = 0;  // SDL audio device id, 0 when silent
};
