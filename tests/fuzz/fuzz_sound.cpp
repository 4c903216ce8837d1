// Fuzz target: the sound loader (Ogg Vorbis decoding wholly into memory).
// Bad data must end in a TPlatformError that names the file; anything else
// (crash, hang, other exception, runaway memory) is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform.h"
#include "sound.h"

namespace {
constexpr const char* NAME = "incbin::fuzz.ogg";
}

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
