// Raw 16-bit sound files, read back.
#include "samples.h"

#include <cstring>
#include <fstream>
#include <iterator>

// Samples are copied in host byte order; an odd byte count drops the last byte, so 7 bytes give 3
// samples.
std::vector<int16_t> readSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The index is halved because the channels interleave: sample 5, the right channel of frame 2,
// gives frame 2.
size_t firstSoundFrame(const std::vector<int16_t>& samples) {
  size_t i = 0;
  while (i < samples.size() && samples[i] == 0) ++i;
  return i < samples.size() ? i / 2 : SIZE_MAX;
}
