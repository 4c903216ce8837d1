// Ogg Vorbis files of the generated sounds, byte for byte repeatable.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "ogg_encode.h"
#include "sounds.h"

namespace {

constexpr long NOMINAL_BITRATE = 160000;  // bits per second
constexpr int STREAM_SERIAL = 0x50484D31; // fixed, so a rerun writes the same bytes

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void writeOgg(const std::string& path, const TStereo& sound) {
  const std::span<const float> channels[] = {sound.left, sound.right};
  const std::vector<uint8_t> bytes = encodeVorbis(channels, RATE, NOMINAL_BITRATE, STREAM_SERIAL);
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fflush(file.get()) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}
