// The planting sound: a soft bell arpeggio rising through a D major chord, a
// warm swell beneath it and a shower of small tuned drops, like rain on
// leaves, thinning out; all in a little room, fading to silence by 8 s. Its
// notes come from the music's key, so it sits well over any bar of the loop.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sounds.h"

namespace {

constexpr double LENGTH = 8.0;     // seconds
constexpr double FADE = 2.5;       // seconds of the closing fade to silence
constexpr float PEAK = 0.30f;      // five plays at volume 0.3 add at most 0.45
constexpr double REVERB_WET = 0.6;
// The chime's first strikes stand far above the rest; pressing them down lets
// the whole sound be louder under the same peak, so it carries over the music.
constexpr double PRESS_ABOVE = 0.35;  // of the sound's peak
constexpr double PRESS_RATIO = 4;
constexpr double PRESS_LEAD = 0.004;  // seconds the gain starts falling before a peak
constexpr double PRESS_RECOVER = 0.12;  // seconds in which it climbs back by 1/e
constexpr int DROPS = 70;
constexpr double DROP_SPAN = 6.0;  // seconds over which drops may fall
constexpr double DROP_THINNING = 1.8;  // seconds in which their rate falls to 1/e
constexpr uint64_t DROP_SEED = 0x5EED0002;

const TPartial BELL[] = {{1, 1.0, 2.0}, {2, 0.25, 0.6}, {3, 0.08, 0.3}, {4.07, 0.05, 0.15}};
const TPartial SWELL[] = {{1, 1.0, 2.5}, {2, 0.1, 1.5}};
const TPartial DROP[] = {{1, 1.0, 0.06}, {2.02, 0.2, 0.03}};

// A5, D6, F#6, A6: up the chord, left to right.
constexpr int CHIME_NOTES[] = {81, 86, 90, 93};
constexpr double CHIME_GAP = 0.07;  // seconds between the chime's notes
// D major pentatonic from D6 to E7: the drops' pitches.
constexpr int DROP_NOTES[] = {86, 88, 90, 93, 95, 98, 100};

void addChime(TStereo& out) {
  for (int i = 0; i < 4; ++i) {
    TTone tone;
    tone.start = i * CHIME_GAP;
    tone.freq = noteHz(CHIME_NOTES[i]);
    tone.hold = LENGTH;
    tone.attack = 0.002;
    tone.release = 0.5;
    tone.gain = 0.5 * (1.0 - 0.08 * i);
    tone.pan = -0.4 + 0.28 * i;
    addTone(out, tone, BELL);
  }
}

void addSwell(TStereo& out) {
  const int notes[] = {74, 78, 81};  // D5, F#5, A5
  for (int i = 0; i < 3; ++i) {
    for (int side = -1; side <= 1; side += 2) {
      TTone tone;
      tone.freq = noteHz(notes[i]) * std::pow(2.0, side * 5 / 1200.0);
      tone.hold = LENGTH;
      tone.attack = 0.4;
      tone.release = 0.5;
      tone.gain = 0.07;
      tone.pan = side * 0.7;
      addTone(out, tone, SWELL);
    }
  }
}

// Drops fall thickest at first and ever more rarely: each time is drawn from
// a decaying rate, cut off at DROP_SPAN. Each drop is a short "plink" whose
// pitch swoops up into its note, as a falling drop's does.
void addDrops(TStereo& out) {
  TNoise noise(DROP_SEED);
  const double reach = 1.0 - std::exp(-DROP_SPAN / DROP_THINNING);
  for (int i = 0; i < DROPS; ++i) {
    double when = -DROP_THINNING * std::log(1.0 - noise.uniform() * reach);
    int note = DROP_NOTES[static_cast<size_t>(noise.uniform() * std::size(DROP_NOTES))];
    TTone tone;
    tone.start = 0.05 + when;
    tone.freq = noteHz(note);
    tone.hold = 0.25;
    tone.attack = 0.002;
    tone.release = 0.05;
    tone.gain = noise.range(0.08, 0.2);
    tone.pan = noise.range(-0.8, 0.8);
    tone.glide = -0.12;
    tone.glideTime = 0.02;
    addTone(out, tone, DROP);
  }
}

// A compressor that sees the whole sound at once: the level it follows rises
// ahead of each peak (no overshoot, no click) and falls back slowly.
void pressPeaks(TStereo& sound) {
  const size_t n = sound.frames();
  std::vector<float> level(n);
  for (size_t i = 0; i < n; ++i) level[i] = std::max(std::fabs(sound.left[i]), std::fabs(sound.right[i]));
  const float recover = static_cast<float>(std::exp(-1.0 / (PRESS_RECOVER * RATE)));
  const float lead = static_cast<float>(std::exp(-1.0 / (PRESS_LEAD * RATE)));
  for (size_t i = 1; i < n; ++i) level[i] = std::max(level[i], level[i - 1] * recover);
  for (size_t i = n - 1; i-- > 0;) level[i] = std::max(level[i], level[i + 1] * lead);
  const double threshold = PRESS_ABOVE * sound.peak();
  for (size_t i = 0; i < n; ++i) {
    if (level[i] <= threshold) continue;
    float gain = static_cast<float>(std::pow(threshold / level[i], 1.0 - 1.0 / PRESS_RATIO));
    sound.left[i] *= gain;
    sound.right[i] *= gain;
  }
}

}  // namespace

TStereo renderPlanting() {
  TStereo dry(PLANTING_FRAMES, false);
  addChime(dry);
  addSwell(dry);
  addDrops(dry);

  TReverb reverb(0.75, 0.5);
  TStereo mix(PLANTING_FRAMES, false);
  const size_t fadeFrom = PLANTING_FRAMES - static_cast<size_t>(FADE * RATE);
  for (size_t i = 0; i < PLANTING_FRAMES; ++i) {
    float wetL, wetR;
    reverb.step(dry.left[i], dry.right[i], wetL, wetR);
    float fade = 1.0f;
    if (i >= fadeFrom) {
      double left = 1.0 - static_cast<double>(i - fadeFrom) / static_cast<double>(PLANTING_FRAMES - 1 - fadeFrom);
      fade = static_cast<float>(0.5 - 0.5 * std::cos(3.14159265358979323846 * left));
    }
    mix.left[i] = (dry.left[i] + static_cast<float>(REVERB_WET) * wetL) * fade;
    mix.right[i] = (dry.right[i] + static_cast<float>(REVERB_WET) * wetR) * fade;
  }
  pressPeaks(mix);
  mix.scale(PEAK / mix.peak());
  return mix;
}
