// Audio output: the software mixer on SDL2's audio callback.
//
// The real platform owns one TAudio and forwards the game's sound calls to it.
// Mixing runs on SDL's audio thread; these calls come from the game's thread.
// Sounds must outlive the TAudio (the platform keeps them for the whole run).
#pragma once

#include <memory>
#include <string>

#include "platform.h"
#include "sound.h"

class TMixer;

class TAudio {
 public:
  TAudio();
  ~TAudio();  // stops the device

  // Opens the audio device at 44.1 kHz, stereo, 16-bit. When no device can
  // be opened, prints one warning line on stderr and runs silent: every
  // other call stays valid. Called once, before the first sound is played.
  void open();
  void close();  // stops the output; from then on silent
  bool silent() const;

  TChannel reserveChannel();                    // a channel that plays nothing yet
  TChannel play(TSound* sound);                 // on a fresh channel, volume 1.0
  void playOn(TSound* sound, TChannel channel);  // restarts it, keeps its volume
  void setVolume(TChannel channel, float volume);  // linear gain, applies at once

 private:
  std::string openDevice();

  std::unique_ptr<TMixer> mixer_;
  unsigned device_ = 0;  // SDL audio device id, 0 when silent
  bool opened_ = false;  // open() has run
};
