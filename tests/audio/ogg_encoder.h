// Ogg Vorbis encoding into memory (libvorbisenc), so tests and benchmarks make
// their own sound files instead of depending on the game's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Encodes interleaved 16-bit PCM (frames * channels samples) at an average
// `bitrate` in bits per second. The stream serial number is fixed, so the
// same samples always give the same bytes.
std::vector<uint8_t> encodeOgg(std::span<const int16_t> samples, int channels, int rate,
                               long bitrate = 160000);

// A deterministic stereo test signal: a slow melody of chords with a little
// noise, loud enough to keep the encoder near its bitrate. frames * 2 samples.
std::vector<int16_t> melody(size_t frames, int rate = 44100);
