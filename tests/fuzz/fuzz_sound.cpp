// Fuzz target: the sound loader (Ogg Vorbis decoding wholly into memory).
// Bad data must end in a TPlatformError that names the file; anything else
// (crash, hang, other exception, runaway memory) is a fault.
//
// Every Ogg page carries a checksum, and a page whose checksum is wrong is
// dropped before any decoding, by our page check and by libogg alike. So
// that mutated data reaches the decoder, the fuzzer's mutator puts the right
// checksum into every whole page it finds after each mutation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform.h"
#include "sound.h"

namespace {

constexpr const char* NAME = "incbin::fuzz.ogg";

#ifdef PETALHUM_LIBFUZZER
constexpr size_t PAGE_HEADER = 27;  // bytes before the segment table
constexpr size_t CRC_AT = 22;

uint32_t oggCrc(const uint8_t* p, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(p[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// Rewrites the checksum of every whole page that starts with "OggS".
void fixChecksums(uint8_t* data, size_t size) {
  for (size_t at = 0; at + PAGE_HEADER <= size; ++at) {
    if (std::memcmp(data + at, "OggS", 4) != 0) continue;
    const size_t segments = data[at + 26];
    if (at + PAGE_HEADER + segments > size) break;
    size_t length = PAGE_HEADER + segments;
    for (size_t i = 0; i < segments; ++i) length += data[at + PAGE_HEADER + i];
    if (at + length > size) break;
    std::memset(data + at + CRC_AT, 0, 4);
    const uint32_t crc = oggCrc(data + at, length);
    for (int i = 0; i < 4; ++i) data[at + CRC_AT + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += length - 1;
  }
}
#endif

}  // namespace

#ifdef PETALHUM_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  fixChecksums(data, size);
  return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSound sound;
  sound.name = NAME;
  try {
    decodeOgg(std::span<const uint8_t>(data, size), sound);
  } catch (const TPlatformError& e) {
    if (!std::strstr(e.what(), NAME)) {
      std::fprintf(stderr, "fuzz_sound: error does not name the file: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  if (sound.channels <= 0 || sound.rate <= 0 || sound.samples.empty() ||
      sound.samples.size() % sound.channels != 0) {
    std::fprintf(stderr, "fuzz_sound: decoded sound is inconsistent: %d channels, %d Hz, %zu samples\n",
                 sound.channels, sound.rate, sound.samples.size());
    std::abort();
  }
  return 0;
}
