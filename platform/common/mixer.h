// The software mixer: channels of decoded sounds summed into 16-bit stereo.
//
// Two sides, two threads. The game's thread calls reserveChannel, play,
// playOn and setVolume; each only appends a command to a queue under a mutex
// held for that append. The output thread calls mix, which takes the queued
// commands under the same mutex (a swap of two vectors), applies them and
// mixes with no lock held. Nothing here knows about the sound device, so tests
// run mix directly on buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform.h"
#include "sound.h"

class TMixer {
 public:
  static constexpr int RATE = 44100;          // output frames per second
  static constexpr int CHANNELS = 2;          // output is interleaved left, right
  static constexpr float DEFAULT_VOLUME = 1.0f;
  // A volume change on a sounding channel glides over this many frames
  // (2.9 ms) instead of jumping, which would click.
  static constexpr int RAMP_FRAMES = 128;

  TMixer();

  // --- Game's thread ---------------------------------------------------------
  // Channels are numbered from 1 and never reused, so a number kept after its
  // sound ended names nothing and commands on it do nothing.
  TChannel reserveChannel();  // plays only what playOn gives it; volume 1.0
  // Plays `sound` to its end (a looping one for ever) on a fresh channel at
  // volume 1.0; the channel is freed when the sound ends.
  TChannel play(const TSound* sound);
  // Stops what `channel` plays and starts `sound` on it from its first frame,
  // at the channel's volume. A null sound just stops the channel.
  void playOn(const TSound* sound, TChannel channel);
  // Linear gain, 1.0 unity; reaches what the channel plays within RAMP_FRAMES.
  void setVolume(TChannel channel, float volume);
  // From now on nothing will call mix: queued and later commands are dropped
  // (channel numbers are still handed out), so the queue cannot grow.
  void disconnect();

  // --- Output thread -----------------------------------------------------------
  // Fills `out` (interleaved stereo, out.size() / 2 frames) with the sum of
  // every sounding channel. Sounds play at the output rate whatever their own.
  void mix(std::span<int16_t> out);
  // Voice slots held: reserved channels plus fresh ones still sounding.
  // Only for the output thread, or when no output runs.
  size_t voiceSlots() const;

 private:
  enum class TCommandKind { Reserve, Play, PlayOn, SetVolume };
  struct TCommand {
    TCommandKind kind;
    TChannel channel;
    const TSound* sound = nullptr;
    float volume = DEFAULT_VOLUME;
  };
  struct TVoice {
    TChannel channel = 0;  // 0: a free slot
    bool reserved = false;
    const TSound* sound = nullptr;  // null: silent
    size_t position = 0;            // next frame of sound to play
    float volume = DEFAULT_VOLUME;  // the gain asked for
    float gain = DEFAULT_VOLUME;    // the gain now, gliding toward volume
    float gainStep = 0;             // per frame while rampLeft > 0
    int rampLeft = 0;
  };

  void send(const TCommand& command);
  void apply(const TCommand& command);
  TVoice* voiceOf(TChannel channel);
  TVoice& freeSlot();
  void mixVoice(TVoice& voice, float* acc, size_t frames);

  // Game's side.
  TChannel lastChannel_ = 0;
  std::mutex queueLock_;
  std::vector<TCommand> queued_;  // under queueLock_
  bool connected_ = true;         // under queueLock_
  // Output side.
  std::vector<TCommand> applying_;
  std::vector<TVoice> voices_;
  std::vector<float> acc_;  // one block of mixed frames before saturation
};
