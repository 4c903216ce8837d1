// The sound generator's instruments: stereo buffers, tones built from decaying
// partials, a seeded noise source and a small room reverb. Everything here is
// deterministic: the same calls give the same samples on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr int RATE = 44100;  // sample frames per second

// Two channels of float samples. A wrapping buffer is a loop: whatever is
// written past its end lands at its start, so tails flow into the beginning.
struct TStereo {
  std::vector<float> left;
  std::vector<float> right;
  bool wrap = false;

  TStereo(size_t frames, bool wrap);
  size_t frames() const { return left.size(); }
  // Adds `mono` from frame `start` on, at gain `l` on the left, `r` on the right.
  void mix(int64_t start, std::span<const float> mono, float l, float r);
  float peak() const;                // largest magnitude on either channel
  void scale(float gain);
};

// A fixed-seed generator (splitmix64) for noise and small random choices.
class TNoise {
 public:
  explicit TNoise(uint64_t seed) : state_(seed) {}
  uint64_t next();
  double uniform();                  // in [0, 1)
  double range(double low, double high);
 private:
  uint64_t state_;
};

// One partial of a tone: frequency as a multiple of the note's, its level,
// and the seconds in which it falls to 1/e (0: it does not decay).
struct TPartial {
  double ratio;
  double level;
  double decay;
};

struct TTone {
  double start = 0;       // seconds
  double freq = 440;      // Hz of the partial with ratio 1
  double hold = 1;        // seconds before the release begins
  double attack = 0.005;  // seconds of the rise from silence
  double release = 0.2;   // seconds of the fall to silence after `hold`
  double gain = 1;
  double pan = 0;         // -1 left, 0 centre, 1 right
  double vibrato = 0;     // depth as a fraction of the frequency
  double vibratoRate = 5; // Hz
  double glide = 0;       // the pitch starts this fraction higher or lower...
  double glideTime = 0;   // ...and settles over these seconds
};

// Adds the tone to `out`. A tone stops early once its partials have all
// decayed below hearing.
void addTone(TStereo& out, const TTone& tone, std::span<const TPartial> partials);

// Hz of a MIDI note number (69 = A4 = 440 Hz).
double noteHz(double midi);

// A stereo room reverb: eight damped comb filters and four all-pass filters
// per channel, the right channel's delays a little longer than the left's.
class TReverb {
 public:
  TReverb(double room, double damping);
  // Feeds one frame in and returns the reverberated frame.
  void step(float inL, float inR, float& outL, float& outR);
 private:
  struct TComb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0;
  };
  struct TAllPass {
    std::vector<float> line;
    size_t at = 0;
  };
  float feedback_;
  float damping_;
  TComb combs_[2][8];
  TAllPass allPasses_[2][4];
};
