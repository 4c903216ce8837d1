// Sounds: Ogg Vorbis decoding from memory through vorbisfile's callbacks.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform.h"
#include "sound.h"

namespace {

// The reading state behind vorbisfile's callbacks: the whole stream and the read position, kept
// within 0 .. size.
struct TMemoryReader {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* reader = static_cast<TMemoryReader*>(source);
  // A zero item size returns at once, which also keeps the division below from dividing by zero.
  if (size == 0) return 0;
  size_t wanted = size * count;
  size_t left = reader->bytes.size() - reader->offset;
  // Only whole items are handed out, as fread does: size 4, count 10, 13 bytes left gives 12 bytes
  // taken and 3 returned.
  size_t taken = std::min(wanted, left) / size * size;
  std::memcpy(out, reader->bytes.data() + reader->offset, taken);
  reader->offset += taken;
  return taken / size;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* reader = static_cast<TMemoryReader*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(reader->offset)
                                          : static_cast<ogg_int64_t>(reader->bytes.size());
  ogg_int64_t target = base + offset;
  // A target before the start or past the end fails with -1 and leaves the position as it was:
  // with 100 bytes at offset 70, SEEK_CUR by 40 gives 110 and fails.
  if (target < 0 || target > static_cast<ogg_int64_t>(reader->bytes.size())) return -1;
  reader->offset = static_cast<size_t>(target);
  return 0;
}

long tellMemory(void* source) {
  return static_cast<long>(static_cast<TMemoryReader*>(source)->offset);
}

}  // namespace

void decodeOgg(std::span<const uint8_t> bytes, TSound& sound) {
  TMemoryReader reader{bytes, 0};
  // No close callback, since the reader lives on this stack frame and does not own the bytes.
  ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
    throw TPlatformError("cannot decode sound " + sound.name + ": not an Ogg Vorbis stream");
  }
  vorbis_info* info = ov_info(&file, -1);
  sound.rate = static_cast<int>(info->rate);
  sound.channels = info->channels;
  ogg_int64_t total = ov_pcm_total(&file, -1);
  sound.samples.clear();
  // Reserves total frames times channels, so the appends below need not grow the vector; when the
  // total is unknown, nothing is reserved.
  if (total > 0) sound.samples.reserve(static_cast<size_t>(total) * sound.channels);
  char buffer[16384];
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples. `got` is a byte count, so got / 2 samples
    // are appended.
    long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) break;
    // A negative count is a decode error; the decoder is cleared before throwing so its memory is
    // released.
    if (got < 0) {
      ov_clear(&file);
      throw TPlatformError("cannot decode sound " + sound.name + ": corrupt data");
    }
    const auto* samples = reinterpret_cast<const int16_t*>(buffer);
    sound.samples.insert(sound.samples.end(), samples, samples + got / 2);
  }
  ov_clear(&file);
  // A stream that opens but yields no channels or no samples is also an error naming the sound.
  if (sound.channels <= 0 || sound.samples.empty()) {
    throw TPlatformError("cannot decode sound " + sound.name + ": no audio");
  }
}
