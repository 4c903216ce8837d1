// Sound as SDL's disk audio driver writes it: raw 16-bit samples, stereo
// interleaved at 44.1 kHz, read back by the audio tests, the play-through and
// the program benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The samples of a raw 16-bit file; empty when there is none. A half-written
// last sample is left out.
std::vector<int16_t> readSamples(const std::string& path);

// The first stereo frame of `samples` with a non-zero sample; SIZE_MAX when
// all are silent.
size_t firstSoundFrame(const std::vector<int16_t>& samples);
