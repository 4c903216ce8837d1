// Sound files made by the tests and benchmarks themselves: 16-bit samples
// through the sound generator's encoder, and a test signal.
#include "ogg_encoder.h"

#include <cmath>

#include "ogg_encode.h"

namespace {

constexpr int STREAM_SERIAL = 0x5045544c;

}  // namespace

std::vector<uint8_t> encodeOgg(std::span<const int16_t> samples, int channels, int rate,
                               long bitrate) {
  // Integer division drops a trailing partial frame: 7 samples on 2 channels give 3 frames and
  // sample 6 is never read.
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  std::vector<std::vector<float>> planar(static_cast<size_t>(channels), std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    for (size_t c = 0; c < planar.size(); ++c) {
      // Sample i * channels + c goes to channel c at frame i, scaled by 1/32768 so -32768 becomes
      // exactly -1.0 and 32767 just under 1.0.
      planar[c][i] = samples[i * planar.size() + c] / 32768.0f;
    }
  }
  // The spans only view the vectors in planar, which lives until encodeVorbis returns.
  const std::vector<std::span<const float>> spans(planar.begin(), planar.end());
  return encodeVorbis(spans, rate, bitrate, STREAM_SERIAL);
}

std::vector<int16_t> melody(size_t frames, int rate) {
  // Pentatonic notes, one chord every quarter second.
  static const double NOTES[] = {220.0, 246.9, 277.2, 329.6, 370.0, 440.0, 493.9, 554.4};
  std::vector<int16_t> out(frames * 2);
  uint32_t noise = 12345;
  size_t chordFrames = static_cast<size_t>(rate) / 4;
  for (size_t i = 0; i < frames; ++i) {
    size_t chord = i / chordFrames;
    double t = static_cast<double>(i) / rate;
    // Chord 0 sounds 220 with 277.2 * 1.5 = 415.8; chord 1 sounds 246.9 with NOTES[5] * 1.5 = 660.
    double a = NOTES[chord % 8], b = NOTES[(chord * 3 + 2) % 8] * 1.5;
    // A linear congruential step modulo 2^32 through unsigned wraparound, always started from
    // 12345, so every call yields the same noise.
    noise = noise * 1664525u + 1013904223u;
    double hiss = (static_cast<int32_t>(noise) / 2147483648.0) * 0.05;
    // Peaks stay within 0.35 + 0.2 + 0.05 = 0.6, well inside int16 after scaling; the hiss is
    // added on the left and subtracted on the right.
    double left = 0.35 * std::sin(2 * M_PI * a * t) + 0.2 * std::sin(2 * M_PI * b * t) + hiss;
    double right = 0.2 * std::sin(2 * M_PI * a * t) + 0.35 * std::sin(2 * M_PI * b * t) - hiss;
    out[2 * i] = static_cast<int16_t>(std::lrint(left * 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::lrint(right * 32767));
  }
  return out;
}
