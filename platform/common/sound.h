// Sounds: decoded 16-bit PCM held wholly in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TSound {
  std::string name;             // the path it was opened from
  bool loop = false;            // plays for ever when started
  int rate = 44100;             // sample frames per second
  int channels = 2;             // interleaved channels per frame
  std::vector<int16_t> samples;  // frames * channels samples
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes Ogg Vorbis data wholly into `sound` (rate, channels, samples).
// Throws TPlatformError naming sound.name when the data cannot be decoded:
// not Ogg Vorbis, corrupt, cut off before its end, too long, or more than the
// memory left can hold ("not enough memory to decode <name>").
// `threads` decoders work side by side on segments of the stream; 0 lets the
// decoder choose by the stream's length and the machine's cores.
void decodeOgg(std::span<const uint8_t> bytes, TSound& sound, int threads = 0);
