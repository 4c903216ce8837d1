// Ogg Vorbis encoding into memory (libvorbisenc): the one encoder of the
// sound generator, the audio tests and the sound benchmarks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Encodes `channels` (one span of samples in [-1, 1] per channel, all of one
// length) at `rate` Hz and an average `bitrate` in bits per second, as one
// logical stream with the stream serial number `serial`. The same samples
// and settings always give the same bytes. Throws std::runtime_error when
// the encoder refuses the format.
std::vector<uint8_t> encodeVorbis(std::span<const std::span<const float>> channels, int rate,
                                  long bitrate, int serial);
