// The software mixer.
#include "mixer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t BLOCK_FRAMES = 1024;     // mixed at a time into the float accumulator
constexpr size_t QUEUE_CAPACITY = 256;    // commands between two mixes, held without growing
constexpr size_t VOICE_CAPACITY = 64;     // slots held without growing on the output thread

// Adds `count` frames of `src` (1 or more channels; the first two are left and
// right, a mono sound goes to both) to the stereo accumulator, the gain
// stepping by `step` after each frame. Returns the gain after the last frame.
float addFrames(float* acc, const int16_t* src, size_t count, int channels, float gain,
                float step) {
  if (channels == 1) {
    for (size_t i = 0; i < count; ++i, gain += step) {
      float v = src[i] * gain;
      acc[2 * i] += v;
      acc[2 * i + 1] += v;
    }
  } else {
    for (size_t i = 0; i < count; ++i, gain += step) {
      acc[2 * i] += src[i * channels] * gain;
      acc[2 * i + 1] += src[i * channels + 1] * gain;
    }
  }
  return gain;
}

// Mixing sums in float; only the final value is brought into 16 bits, clipped
// at the ends of the range rather than wrapped.
int16_t saturate(float v) {
  return static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

}  // namespace

TMixer::TMixer() {
  queued_.reserve(QUEUE_CAPACITY);
  applying_.reserve(QUEUE_CAPACITY);
  voices_.reserve(VOICE_CAPACITY);
  acc_.resize(BLOCK_FRAMES * CHANNELS);
}

TChannel TMixer::reserveChannel() {
  TChannel channel = ++lastChannel_;
  send({.kind = TCommandKind::Reserve, .channel = channel});
  return channel;
}

TChannel TMixer::play(const TSound* sound) {
  TChannel channel = ++lastChannel_;
  send({.kind = TCommandKind::Play, .channel = channel, .sound = sound});
  return channel;
}

void TMixer::playOn(const TSound* sound, TChannel channel) {
  send({.kind = TCommandKind::PlayOn, .channel = channel, .sound = sound});
}

void TMixer::setVolume(TChannel channel, float volume) {
  send({.kind = TCommandKind::SetVolume, .channel = channel, .volume = volume});
}

void TMixer::disconnect() {
  std::lock_guard<std::mutex> hold(queueLock_);
  connected_ = false;
  queued_.clear();
}

void TMixer::send(const TCommand& command) {
  std::lock_guard<std::mutex> hold(queueLock_);
  if (connected_) queued_.push_back(command);
}

void TMixer::mix(std::span<int16_t> out) {
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    applying_.swap(queued_);
  }
  for (const TCommand& command : applying_) apply(command);
  applying_.clear();

  size_t frames = out.size() / CHANNELS;
  for (size_t done = 0; done < frames;) {
    size_t count = std::min(BLOCK_FRAMES, frames - done);
    std::fill_n(acc_.begin(), count * CHANNELS, 0.0f);
    for (TVoice& voice : voices_) {
      if (voice.sound) mixVoice(voice, acc_.data(), count);
    }
    int16_t* dst = out.data() + done * CHANNELS;
    for (size_t i = 0; i < count * CHANNELS; ++i) dst[i] = saturate(acc_[i]);
    done += count;
  }
  if (out.size() % CHANNELS != 0) out.back() = 0;
}

size_t TMixer::voiceSlots() const {
  return static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const TVoice& v) { return v.channel != 0; }));
}

void TMixer::apply(const TCommand& command) {
  switch (command.kind) {
    case TCommandKind::Reserve:
      freeSlot() = {.channel = command.channel, .reserved = true};
      break;
    case TCommandKind::Play:
      if (command.sound && command.sound->frames() > 0) {
        freeSlot() = {.channel = command.channel, .sound = command.sound};
      }
      break;
    case TCommandKind::PlayOn:
      if (TVoice* voice = voiceOf(command.channel)) {
        bool sounds = command.sound && command.sound->frames() > 0;
        voice->sound = sounds ? command.sound : nullptr;
        voice->position = 0;
        voice->gain = voice->volume;  // a new start has nothing to glide from
        voice->rampLeft = 0;
        if (!sounds && !voice->reserved) voice->channel = 0;
      }
      break;
    case TCommandKind::SetVolume:
      if (TVoice* voice = voiceOf(command.channel)) {
        voice->volume = command.volume;
        if (voice->sound) {
          voice->gainStep = (voice->volume - voice->gain) / RAMP_FRAMES;
          voice->rampLeft = RAMP_FRAMES;
        } else {
          voice->gain = voice->volume;
          voice->rampLeft = 0;
        }
      }
      break;
  }
}

TMixer::TVoice* TMixer::voiceOf(TChannel channel) {
  if (channel <= 0) return nullptr;
  for (TVoice& voice : voices_) {
    if (voice.channel == channel) return &voice;
  }
  return nullptr;
}

TMixer::TVoice& TMixer::freeSlot() {
  for (TVoice& voice : voices_) {
    if (voice.channel == 0) return voice;
  }
  return voices_.emplace_back();
}

void TMixer::mixVoice(TVoice& voice, float* acc, size_t frames) {
  const TSound& sound = *voice.sound;
  size_t length = sound.frames();
  size_t done = 0;
  while (done < frames && voice.sound) {
    size_t run = std::min(frames - done, length - voice.position);
    const int16_t* src = sound.samples.data() + voice.position * sound.channels;
    float* dst = acc + done * CHANNELS;
    size_t ramped = std::min(run, static_cast<size_t>(voice.rampLeft));
    if (ramped > 0) {
      voice.gain = addFrames(dst, src, ramped, sound.channels, voice.gain + voice.gainStep,
                             voice.gainStep) - voice.gainStep;
      voice.rampLeft -= static_cast<int>(ramped);
      if (voice.rampLeft == 0) voice.gain = voice.volume;  // land exactly, whatever the rounding
    }
    addFrames(dst + ramped * CHANNELS, src + ramped * sound.channels, run - ramped, sound.channels,
              voice.gain, 0.0f);
    voice.position += run;
    done += run;
    if (voice.position == length) {
      voice.position = 0;  // a looping sound goes on from its first frame with no gap
      if (!sound.loop) {
        voice.sound = nullptr;
        if (!voice.reserved) voice.channel = 0;  // a fresh channel ends with its sound
      }
    }
  }
}
