// Sounds: Ogg Vorbis decoding from memory through vorbisfile's callbacks.
//
// The music is long (88 s) and decoded before the title can show, so a long
// stream is cut into segments decoded side by side, each by its own decoder
// that seeks to its segment's first frame. Vorbis seeking is sample-exact, so
// the result equals a decode from start to end.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform.h"
#include "sound.h"

namespace {

constexpr size_t MIN_SEGMENT_FRAMES = 44100 * 2;  // shorter ones cost more to open than to decode
// Each thread holds its stack's address space (8 MB) while it decodes, just
// when the display's driver loads and starts threads of its own; four decode
// the music in well under the time of one, and more gain little beside the
// driver's threads.
constexpr int MAX_DECODE_THREADS = 4;
// What one vorbisfile decoder allocates for itself (about 260 KB for stereo
// at 44.1 kHz), with room to spare.
constexpr size_t DECODER_BYTES = size_t{1} << 20;
// A stream claiming more samples per byte than this is decoded without trusting
// that claim (the buffer grows as samples really come); honest files hold far
// fewer (160 kbit/s stereo: about 4.4).
constexpr size_t TRUSTED_SAMPLES_PER_BYTE = 64;
// A few bytes of Vorbis can stand for megabytes of silence; a sound longer than
// this (about 50 minutes of stereo) is refused rather than filling the memory.
constexpr size_t MAX_SAMPLES = size_t{1} << 28;
constexpr int WORD_BYTES = 2;  // 16-bit samples
constexpr int BIG_ENDIAN_HOST = std::endian::native == std::endian::big ? 1 : 0;

struct TMemoryReader {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* reader = static_cast<TMemoryReader*>(source);
  if (size == 0) return 0;
  size_t wanted = size * count;
  size_t left = reader->bytes.size() - reader->offset;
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
  if (target < 0 || target > static_cast<ogg_int64_t>(reader->bytes.size())) return -1;
  reader->offset = static_cast<size_t>(target);
  return 0;
}

long tellMemory(void* source) {
  return static_cast<long>(static_cast<TMemoryReader*>(source)->offset);
}

[[noreturn]] void fail(const std::string& name, const std::string& why) {
  throw TPlatformError("cannot decode sound " + name + ": " + why);
}

// libvorbis does not check its allocations: a decoder short of memory
// crashes. It allocates in bursts: when it opens the stream, when it gets
// ready to decode (at the first read or seek), and a little as it goes. So
// before each burst the room it needs is had and handed back to the heap for
// it, one decoder at a time, so that decoders on other threads cannot take
// that room in between; where the room cannot be had, decoding stops there.
std::mutex decoderRoomLock;

template <class TWork>
auto withRoomForDecoder(TWork&& work) {
  const std::lock_guard<std::mutex> lock(decoderRoomLock);
  void* volatile room = std::malloc(DECODER_BYTES);  // volatile: not optimised away
  if (!room) throw std::bad_alloc();
  std::free(room);
  return work();
}

// One vorbisfile decoder over the bytes, with a reader of its own.
class TVorbisFile {
 public:
  TVorbisFile(std::span<const uint8_t> bytes, const std::string& name) : reader_{bytes, 0} {
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    const int opened = withRoomForDecoder(
        [&] { return ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks); });
    if (opened != 0) {
      fail(name, "not an Ogg Vorbis stream");
    }
  }
  ~TVorbisFile() { ov_clear(&file_); }
  TVorbisFile(const TVorbisFile&) = delete;
  TVorbisFile& operator=(const TVorbisFile&) = delete;
  OggVorbis_File* get() { return &file_; }

 private:
  TMemoryReader reader_;
  OggVorbis_File file_;
};

// Decodes up to `frames` frames into `out`; fewer only when the stream ends.
size_t decodeFrames(OggVorbis_File* file, int16_t* out, size_t frames, int channels,
                    const std::string& name) {
  size_t frameBytes = static_cast<size_t>(channels) * WORD_BYTES;
  size_t done = 0;
  while (done < frames) {
    size_t wanted = std::min((frames - done) * frameBytes, INT_MAX / frameBytes * frameBytes);
    int section = 0;
    long got = ov_read(file, reinterpret_cast<char*>(out + done * channels),
                       static_cast<int>(wanted), BIG_ENDIAN_HOST, WORD_BYTES, 1, &section);
    if (got == 0) break;
    if (got < 0) fail(name, got == OV_HOLE ? "corrupt data (a gap in the stream)" : "corrupt data");
    if (ov_info(file, section)->channels != channels) fail(name, "the channel count changes");
    done += static_cast<size_t>(got) / frameBytes;
  }
  return done;
}

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, most significant bit first.
constexpr std::array<uint32_t, 256> CRC_TABLE = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    table[i] = r;
  }
  return table;
}();

uint32_t pageCrc(uint32_t crc, const uint8_t* p, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ CRC_TABLE[(crc >> 24) ^ p[i]];
  return crc;
}

uint32_t readLe32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// vorbisfile passes over damage it can explain away: a cut-off file decodes up
// to its last whole page, and a lost first audio page only moves where the
// sound seems to begin. So every page is checked before decoding: whole, its
// checksum right, numbered without a gap within its stream, and the last one
// marked as the end of its stream. Bytes between pages are skipped, as libogg
// does. Returns what is wrong, or nothing.
std::string checkPages(std::span<const uint8_t> bytes) {
  constexpr size_t HEADER = 27;  // fixed part of a page header
  constexpr size_t CRC_AT = 22;
  constexpr uint8_t EOS_FLAG = 0x04;
  std::vector<std::pair<uint32_t, uint32_t>> nextPage;  // serial, expected sequence number
  bool anyPage = false, lastEnds = false;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const uint8_t* p = bytes.data() + at;
    if (std::memcmp(p, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    if (at + HEADER > bytes.size() || at + HEADER + p[26] > bytes.size()) return "truncated (cut inside a page)";
    size_t size = HEADER + p[26];
    for (size_t i = 0; i < p[26]; ++i) size += p[HEADER + i];
    if (at + size > bytes.size()) return "truncated (cut inside a page)";
    // The checksum covers the page with its own four bytes taken as zero.
    const uint8_t zeros[4] = {};
    uint32_t crc = pageCrc(0, p, CRC_AT);
    crc = pageCrc(crc, zeros, 4);
    crc = pageCrc(crc, p + CRC_AT + 4, size - CRC_AT - 4);
    if (p[4] != 0 || crc != readLe32(p + CRC_AT)) return "corrupt data (a damaged page)";
    uint32_t serial = readLe32(p + 14), sequence = readLe32(p + 18);
    auto stream = std::find_if(nextPage.begin(), nextPage.end(),
                               [&](const auto& s) { return s.first == serial; });
    if (stream == nextPage.end()) {
      stream = nextPage.insert(nextPage.end(), {serial, sequence});
    }
    if (sequence != stream->second) return "corrupt data (a page is missing)";
    stream->second = sequence + 1;
    anyPage = true;
    lastEnds = (p[5] & EOS_FLAG) != 0;
    at += size;
  }
  if (!anyPage) return "not an Ogg stream";
  if (!lastEnds) return "truncated (no end of stream)";
  return {};
}

int segmentsFor(size_t frames, int threads) {
  if (threads <= 0) {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(cores, 1, MAX_DECODE_THREADS);
    threads = static_cast<int>(std::min<size_t>(threads, frames / MIN_SEGMENT_FRAMES));
  }
  return static_cast<int>(std::clamp<size_t>(frames, 1, std::max(threads, 1)));
}

// Decodes frames [first, end) of the stream, the decoder standing at `first`.
void decodeRange(OggVorbis_File* file, TSound& sound, size_t first, size_t end) {
  const int channels = sound.channels;
  int16_t* out = sound.samples.data() + first * channels;
  // The first frame makes the decoder ready to decode: its largest burst.
  const size_t ready = withRoomForDecoder([&] {
    return decodeFrames(file, out, std::min<size_t>(end - first, 1), channels, sound.name);
  });
  const size_t rest = decodeFrames(file, out + ready * channels, end - first - ready, channels,
                                   sound.name);
  if (ready + rest != end - first) {
    fail(sound.name, "the stream ends early");
  }
}

// Decodes the stream in `segments` parts at once into sound.samples, already
// sized; `file` decodes the first part, fresh decoders seek to the others. A
// part whose thread cannot be started is decoded on this one.
void decodeInSegments(std::span<const uint8_t> bytes, OggVorbis_File* file, TSound& sound,
                      size_t frames, int segments) {
  std::vector<std::exception_ptr> errors(segments);
  auto decodeSegment = [&](int s) {
    try {
      size_t first = frames * s / segments, end = frames * (s + 1) / segments;
      if (s == 0) return decodeRange(file, sound, first, end);
      TVorbisFile own(bytes, sound.name);
      const auto at = static_cast<ogg_int64_t>(first);
      if (withRoomForDecoder([&] { return ov_pcm_seek(own.get(), at); }) != 0) {
        fail(sound.name, "corrupt data (cannot seek)");
      }
      decodeRange(own.get(), sound, first, end);
    } catch (...) {
      errors[s] = std::current_exception();
    }
  };
  std::vector<int> here{0};
  {
    std::vector<std::jthread> workers;  // joined when the block ends, thrown through or not
    workers.reserve(segments);
    for (int s = 1; s < segments; ++s) {
      try {
        workers.emplace_back(decodeSegment, s);
      } catch (const std::system_error&) {
        here.push_back(s);
      }
    }
    for (int s : here) decodeSegment(s);
  }
  for (std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

void decodeWhole(std::span<const uint8_t> bytes, TSound& sound, int threads) {
  if (std::string damage = checkPages(bytes); !damage.empty()) fail(sound.name, damage);
  TVorbisFile file(bytes, sound.name);
  OggVorbis_File* vf = file.get();
  vorbis_info* info = ov_info(vf, 0);
  for (int link = 1; link < ov_streams(vf); ++link) {
    vorbis_info* other = ov_info(vf, link);
    if (other->channels != info->channels || other->rate != info->rate) {
      fail(sound.name, "its chained streams differ in format");
    }
  }
  if (info->channels <= 0 || info->rate <= 0 || info->rate > INT_MAX) fail(sound.name, "bad format");
  ogg_int64_t total = ov_pcm_total(vf, -1);
  if (total <= 0) fail(sound.name, "no audio");
  sound.rate = static_cast<int>(info->rate);
  sound.channels = info->channels;
  size_t frames = static_cast<size_t>(total);
  size_t channels = static_cast<size_t>(sound.channels);

  if (frames > MAX_SAMPLES / channels) fail(sound.name, "too long to hold in memory");
  bool trusted = frames * channels / TRUSTED_SAMPLES_PER_BYTE <= bytes.size();
  int segments = trusted && ov_streams(vf) == 1 ? segmentsFor(frames, threads) : 1;
  if (segments > 1) {
    sound.samples.assign(frames * channels, 0);
    decodeInSegments(bytes, vf, sound, frames, segments);
    return;
  }

  // One decoder from start to end; the buffer grows only as frames come.
  sound.samples.clear();
  sound.samples.reserve(std::min(frames * channels, bytes.size() * TRUSTED_SAMPLES_PER_BYTE));
  constexpr size_t CHUNK_FRAMES = 4096;
  size_t done = 0;
  while (done < frames) {
    size_t wanted = std::min(CHUNK_FRAMES, frames - done);
    const size_t capacity = sound.samples.capacity();
    sound.samples.resize((done + wanted) * channels);
    auto decode = [&] {
      return decodeFrames(vf, sound.samples.data() + done * channels, wanted, sound.channels,
                          sound.name);
    };
    const bool burst = done == 0 || sound.samples.capacity() != capacity;
    const size_t got = burst ? withRoomForDecoder(decode) : decode();
    done += got;
    if (got < wanted) fail(sound.name, "the stream ends early");
  }
}

}  // namespace

void decodeOgg(std::span<const uint8_t> bytes, TSound& sound, int threads) {
  try {
    decodeWhole(bytes, sound, threads);
  } catch (const std::bad_alloc&) {
    sound.samples = {};
    throw TPlatformError("not enough memory to decode " + sound.name);
  }
}
