// The sound generator's instruments: tones, noise and reverb.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

// Phases are 32-bit unsigned numbers in which one full cycle is 2^32, so adding a step wraps back
// to the cycle's start with no explicit modulo.
constexpr double PI = 3.14159265358979323846;
constexpr double PHASE_UNIT = 4294967296.0;  // one cycle of a 32-bit phase
constexpr int TABLE_BITS = 12;
constexpr int TABLE_SIZE = 1 << TABLE_BITS;
// The top 12 bits of a phase index the table and the low 20 bits are the fraction between two
// entries.
constexpr int FRACTION_BITS = 32 - TABLE_BITS;

// A sine cycle with one guard entry, read with linear interpolation: fast,
// and its error (about 3e-7) lies far below 16-bit resolution.
struct TSineTable {
  // The extra entry at TABLE_SIZE (sin of a full cycle) lets `sine` read index i + 1 when i is
  // 4095 without wrapping.
  float value[TABLE_SIZE + 1];
  TSineTable() {
    for (int i = 0; i <= TABLE_SIZE; ++i) value[i] = static_cast<float>(std::sin(2 * PI * i / TABLE_SIZE));
  }
};
const TSineTable SINE;

// Example: phase 0x40000000 is a quarter cycle, giving i = 1024 and fraction 0, so the result is
// value[1024] = 1.
inline float sine(uint32_t phase) {
  uint32_t i = phase >> FRACTION_BITS;
  float fraction = static_cast<float>(phase & ((1u << FRACTION_BITS) - 1)) * (1.0f / (1u << FRACTION_BITS));
  return SINE.value[i] + (SINE.value[i + 1] - SINE.value[i]) * fraction;
}

// Example: 440 Hz gives round(440 / 44100 * 2^32), about 42,852,281 per sample.
inline uint32_t phaseStep(double hz) {
  return static_cast<uint32_t>(std::llround(hz / RATE * PHASE_UNIT));
}

// Raised-cosine ramp from 0 to 1 (sin² of a quarter cycle): no corner at
// either end, so no click.
inline float rise(int64_t i, int64_t length) {
  // The ramp position i / length maps onto the first quarter of a cycle; at i = length / 2 the
  // result is sin²(45°) = 0.5.
  constexpr double QUARTER = PHASE_UNIT / 4;
  float s = sine(static_cast<uint32_t>(static_cast<double>(i) / static_cast<double>(length) * QUARTER));
  return s * s;
}

// Rounds to the nearest frame: 0.002 s gives 88.2, so 88.
int64_t samplesOf(double seconds) { return std::llround(seconds * RATE); }

}  // namespace

TStereo::TStereo(size_t frames, bool wrapAround) : left(frames, 0.0f), right(frames, 0.0f), wrap(wrapAround) {}

void TStereo::mix(int64_t start, std::span<const float> mono, float l, float r) {
  const int64_t n = static_cast<int64_t>(frames());
  size_t from = 0;  // first sample of `mono` still to place
  int64_t at = start;
  if (wrap) {
    // Brings any start, even a negative one, into [0, n): with n = 100, start -3 gives 97.
    at = (at % n + n) % n;
  } else if (at < 0) {
    // Without wrapping, a negative start drops that many leading samples of `mono`, and at most
    // all of them.
    from = static_cast<size_t>(std::min<int64_t>(-at, static_cast<int64_t>(mono.size())));
    at = 0;
  }
  // Each pass fills up to the buffer's end. A wrapping buffer then starts again at frame 0 until
  // `mono` is used up, even when `mono` is longer than the buffer. A non-wrapping one discards
  // whatever falls past the end.
  while (from < mono.size() && at < n) {
    size_t count = std::min(mono.size() - from, static_cast<size_t>(n - at));
    for (size_t k = 0; k < count; ++k) {
      left[static_cast<size_t>(at) + k] += mono[from + k] * l;
      right[static_cast<size_t>(at) + k] += mono[from + k] * r;
    }
    from += count;
    if (!wrap) break;
    at = 0;
  }
}

float TStereo::peak() const {
  float most = 0;
  for (size_t i = 0; i < frames(); ++i) most = std::max({most, std::fabs(left[i]), std::fabs(right[i])});
  return most;
}

void TStereo::scale(float gain) {
  for (float& s : left) s *= gain;
  for (float& s : right) s *= gain;
}

uint64_t TNoise::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits times 2^-53 give evenly spaced doubles from 0 up to just below 1.
double TNoise::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double TNoise::range(double low, double high) { return low + (high - low) * uniform(); }

// Example: note 81 is one octave above 69, so 880 Hz.
double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

void addTone(TStereo& out, const TTone& tone, std::span<const TPartial> partials) {
  struct TVoice {
    double step;     // phase step per sample at the written pitch
    uint32_t fixedStep;
    uint32_t phase;
    double level;
    double fall;     // per-sample decay factor
  };
  std::vector<TVoice> voices;
  for (const TPartial& p : partials) {
    double hz = tone.freq * p.ratio;
    // Partials at or above 0.45 × 44100 = 19845 Hz are dropped.
    if (hz >= 0.45 * RATE) continue;  // would fold back as a stray low tone
    // A decay of 0 gives a factor of 1, so the level never falls and the early stop below can
    // never trigger.
    double fall = p.decay > 0 ? std::exp(-1.0 / (p.decay * RATE)) : 1.0;
    // The exact step is kept for bent pitches, and the rounded fixed step is used when the pitch
    // stays put.
    voices.push_back({hz / RATE * PHASE_UNIT, phaseStep(hz), 0, p.level, fall});
  }
  const int64_t start = samplesOf(tone.start);
  // At least one frame of attack and release keeps `rise` from dividing by zero.
  const int64_t attack = std::max<int64_t>(1, samplesOf(tone.attack));
  const int64_t holdEnd = std::max(attack, samplesOf(tone.hold));
  const int64_t release = std::max<int64_t>(1, samplesOf(tone.release));
  const int64_t glideEnd = samplesOf(tone.glideTime);
  const int64_t vibratoRamp = samplesOf(0.4);  // vibrato eases in, as a player's would
  // Pan -1 gives angle 0 (left only), and pan 0 gives 45° (0.707 on each side), so cos² + sin²
  // keeps the total power constant.
  const double angle = (tone.pan + 1) * PI / 4;  // equal-power panning
  const float gainL = static_cast<float>(tone.gain * std::cos(angle));
  const float gainR = static_cast<float>(tone.gain * std::sin(angle));
  const bool bends = tone.vibrato != 0 || (tone.glide != 0 && glideEnd > 0);
  const uint32_t vibratoStep = phaseStep(tone.vibratoRate);
  uint32_t vibratoPhase = 0;

  std::vector<float> mono;
  mono.reserve(static_cast<size_t>(holdEnd + release));
  for (int64_t i = 0; i < holdEnd + release; ++i) {
    double bend = 1;
    if (bends) {
      // The glide eases quadratically back to 1: glide -0.12 starts at 0.88 of the pitch and
      // reaches 1 - 0.12 × 0.25 = 0.97 halfway through.
      if (i < glideEnd) {
        double left = 1 - static_cast<double>(i) / static_cast<double>(glideEnd);
        bend += tone.glide * left * left;
      }
      double depth = tone.vibrato * std::min(1.0, static_cast<double>(i) / static_cast<double>(vibratoRamp));
      bend *= 1 + depth * sine(vibratoPhase);
      vibratoPhase += vibratoStep;
    }
    float sum = 0;
    for (TVoice& v : voices) {
      sum += static_cast<float>(v.level) * sine(v.phase);
      v.phase += bends ? static_cast<uint32_t>(static_cast<int64_t>(v.step * bend)) : v.fixedStep;
      v.level *= v.fall;
    }
    // The envelope rises over the attack, holds at 1 until holdEnd, then falls as the mirror of
    // the rise.
    float envelope = i < attack ? rise(i, attack) : i < holdEnd ? 1.0f : 1.0f - rise(i - holdEnd, release);
    mono.push_back(sum * envelope);
    // Every 256 frames after the attack, rendering stops if the partials' summed levels are below
    // 1e-6. This leaves `mono` shorter.
    if ((i & 255) == 0 && i > attack) {
      double remaining = 0;
      for (const TVoice& v : voices) remaining += v.level;
      if (remaining < 1e-6) break;
    }
  }
  out.mix(start, mono, gainL, gainR);
}

// Room 0.75 gives a feedback of 0.91, and damping 0.5 gives 0.2.
TReverb::TReverb(double room, double damping)
    : feedback_(static_cast<float>(room * 0.28 + 0.7)), damping_(static_cast<float>(damping * 0.4)) {
  // Mutually prime-ish delays (in samples at 44100 Hz) so the echoes blur
  // into a smooth tail instead of a metallic ring.
  const size_t combLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const size_t allPassLengths[4] = {556, 441, 341, 225};
  // The right channel's lines are 23 frames longer, which is all that makes the two channels
  // differ.
  const size_t spread[2] = {0, 23};
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 8; ++k) combs_[c][k].line.assign(combLengths[k] + spread[c], 0.0f);
    for (int k = 0; k < 4; ++k) allPasses_[c][k].line.assign(allPassLengths[k] + spread[c], 0.0f);
  }
}

void TReverb::step(float inL, float inR, float& outL, float& outR) {
  // Both channels receive the same scaled mono sum of the input.
  const float input = (inL + inR) * 0.015f;
  float out[2] = {0, 0};
  for (int c = 0; c < 2; ++c) {
    for (TComb& comb : combs_[c]) {
      float delayed = comb.line[comb.at];
      // A one-pole low-pass on the fed-back signal: higher damping keeps more of the old value, so
      // the tail darkens faster.
      comb.store = delayed * (1 - damping_) + comb.store * damping_;
      comb.line[comb.at] = input + comb.store * feedback_;
      if (++comb.at == comb.line.size()) comb.at = 0;
      out[c] += delayed;
    }
    // The eight combs are summed in parallel, then the four all-passes run in series with gain
    // 0.5.
    for (TAllPass& pass : allPasses_[c]) {
      float delayed = pass.line[pass.at];
      pass.line[pass.at] = out[c] + delayed * 0.5f;
      out[c] = delayed - out[c];
      if (++pass.at == pass.line.size()) pass.at = 0;
    }
  }
  outL = out[0];
  outR = out[1];
}
