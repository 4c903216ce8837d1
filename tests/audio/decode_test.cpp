// Ogg Vorbis decoding: files made here with libvorbisenc, damaged copies of
// them, the segmented decode against the one-pass decode, and the game's two
// embedded sounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "embedded.h"
#include "ogg_encoder.h"
#include "platform.h"
#include "short_of_memory.h"
#include "sound.h"

namespace {

// The name every decode here is given; the error tests check that messages contain it.
constexpr const char* NAME = "incbin::made.ogg";

// A stereo melody of `seconds` seconds at 44.1 kHz, encoded once per length.
const std::vector<uint8_t>& madeFile(int seconds) {
  // Encoding is slow, so each length is encoded once per test run; a map's elements stay put, so
  // the returned reference stays valid.
  static std::map<int, std::vector<uint8_t>> files;
  auto [at, fresh] = files.try_emplace(seconds);
  if (fresh) at->second = encodeOgg(melody(44100 * seconds), 2, 44100);
  return at->second;
}

TSound decoded(std::span<const uint8_t> bytes, int threads = 0) {
  TSound s;
  s.name = NAME;
  decodeOgg(bytes, s, threads);
  return s;
}

// Root mean square of the difference, relative to that of the original.
double relativeError(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
  // Needs `decoded` at least as long as `original`, and a signal with some power, or the division
  // fails.
  double diff = 0, power = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    double d = double(original[i]) - decoded[i];
    diff += d * d;
    power += double(original[i]) * original[i];
  }
  return std::sqrt(diff / power);
}

}  // namespace

TEST(DecodeOgg, LengthRateChannelsAndSignalOfMadeFiles) {
  struct TCase {
    int channels, rate;
    size_t frames;
  };
  // Stereo for one second, mono for half a second at 22050 Hz, and a short stereo stream of 1000
  // frames.
  const TCase cases[] = {{2, 44100, 44100}, {1, 22050, 11025}, {2, 44100, 1000}};
  for (const TCase& c : cases) {
    std::vector<int16_t> stereo = melody(c.frames, c.rate), pcm;
    for (size_t f = 0; f < c.frames; ++f) {
      // The melody is interleaved stereo; a mono case keeps only each frame's left sample.
      for (int ch = 0; ch < c.channels; ++ch) pcm.push_back(stereo[2 * f + ch]);
    }
    // The bitrate is 64000 per channel.
    TSound s = decoded(encodeOgg(pcm, c.channels, c.rate, c.channels * 64000));
    std::string what = std::to_string(c.channels) + " channels, " + std::to_string(c.rate) +
                       " Hz, " + std::to_string(c.frames) + " frames";
    EXPECT_EQ(s.channels, c.channels) << what;
    EXPECT_EQ(s.rate, c.rate) << what;
    // ASSERT, so that the error measure below never reads past the end of a short decode.
    ASSERT_EQ(s.frames(), c.frames) << what;
    // Vorbis is lossy, so the check is a bound on the error: below 0.2 of the signal's level.
    EXPECT_LT(relativeError(pcm, s.samples), 0.2) << what << ": the decoded signal is not the encoded one";
  }
}

TEST(DecodeOgg, SegmentedDecodeEqualsOnePassSampleForSample) {
  const std::vector<uint8_t>& bytes = madeFile(5);
  TSound one = decoded(bytes, 1);
  // Five seconds at 44.1 kHz is 220500 frames.
  ASSERT_EQ(one.frames(), 5u * 44100);
  // The one-thread decode is the reference; 0 is the default, and 16 is more threads than the
  // others.
  for (int threads : {0, 2, 3, 7, 16}) {
    TSound many = decoded(bytes, threads);
    ASSERT_EQ(many.samples.size(), one.samples.size()) << threads << " threads";
    for (size_t i = 0; i < one.samples.size(); ++i) {
      ASSERT_EQ(many.samples[i], one.samples[i]) << threads << " threads, sample " << i;
    }
  }
}

TEST(DecodeOgg, DamagedDataIsAnErrorNamingTheFile) {
  const std::vector<uint8_t>& good = madeFile(5);
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
  // The start of the first page at or after `from`.
  auto pageAt = [&](size_t from) {
    // Every Ogg page begins with the capture pattern "OggS".
    const char capture[] = "OggS";
    return static_cast<size_t>(std::search(good.begin() + from, good.end(), capture, capture + 4) -
                               good.begin());
  };
  // pageAt(1) skips the page at byte 0 and finds the second one; searching again from one byte
  // past that finds the third page, the first with audio.
  size_t firstAudio = pageAt(pageAt(1) + 1);  // the headers fill the first two pages
  auto withoutPage = [&](size_t from) {
    std::vector<uint8_t> bytes = good;
    // Removes from the start of the page through to the start of the next one.
    bytes.erase(bytes.begin() + pageAt(from), bytes.begin() + pageAt(pageAt(from) + 1));
    return bytes;
  };
  auto flipped = [&](size_t at) {
    std::vector<uint8_t> bytes = good;
    // XOR with 0x5a changes the byte whatever its value was.
    bytes[at] ^= 0x5a;
    return bytes;
  };
  std::vector<TCase> cases = {
      {"no bytes", {}},
      {"not Ogg at all", std::vector<uint8_t>(5000, 'x')},
      {"headers only", cut(4000)},
      {"cut in the middle", cut(good.size() / 2)},
      {"cut one byte short", cut(good.size() - 1)},
      {"cut 5000 bytes short", cut(good.size() - 5000)},
      {"cut between two pages", cut(pageAt(good.size() / 2))},
      {"the first audio page left out", withoutPage(firstAudio)},
      {"a page in the middle left out", withoutPage(good.size() / 2)},
      {"a byte changed in the first page", flipped(40)},
      {"a byte changed in the first audio page", flipped(firstAudio + 100)},
      {"a byte changed in the middle", flipped(good.size() / 2)},
      {"a byte changed near the end", flipped(good.size() - 3000)},
  };
  for (const TCase& c : cases) {
    for (int threads : {1, 4}) {
      try {
        TSound s = decoded(c.bytes, threads);
        // Any decode that returns counts as a failure, whatever it decoded.
        ADD_FAILURE() << c.what << ", " << threads << " threads: decoded " << s.frames()
                      << " frames of " << 5 * 44100 << " without an error";
      } catch (const TPlatformError& e) {
        EXPECT_NE(std::string(e.what()).find(NAME), std::string::npos)
            << c.what << ": the message does not name the file: " << e.what();
      }
    }
  }
}

TEST(DecodeOgg, TheGameSoundsHaveTheirLengths) {
  struct TCase {
    const char* name;
    size_t frames;
  };
  // 352800 frames is 8 seconds at 44100 Hz, and 3880800 is 88 seconds.
  for (TCase c : {TCase{"fx1.ogg", 352800}, TCase{"track1.ogg", 3880800}}) {
    std::span<const uint8_t> bytes = embeddedAsset(c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    TSound s = decoded(bytes);
    EXPECT_EQ(s.rate, 44100) << c.name;
    EXPECT_EQ(s.channels, 2) << c.name;
    EXPECT_EQ(s.frames(), c.frames) << c.name;
  }
}

TEST(DecodeOggShortOfMemory, SegmentsWhoseThreadsCannotStartAreDecodedByTheCaller) {
  if (UNDER_ASAN) GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
  const std::vector<uint8_t>& bytes = madeFile(5);
  const TSound one = decoded(bytes, 1);
  // The body runs in a child process: exit 2 means a thread could still start, 3 means the samples
  // differ, and 0 means they match.
  EXPECT_EXIT(
      {
        noThreadCanStart();
        try {
          // A check that noThreadCanStart took hold: std::thread must throw system_error here.
          std::thread([] {}).join();
          std::fputs("a thread started after all\n", stderr);
          _exit(2);
        } catch (const std::system_error&) {
        }
        const TSound many = decoded(bytes, 4);
        _exit(many.samples == one.samples ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Whatever the room left, a decode gives the whole sound or the one error
// naming it (exit 4 here); it never calls libvorbis without the memory that
// needs, which would crash.
// Run in a fresh process each, so that no memory freed by earlier tests is
// left in the heap.
TEST(DecodeOggShortOfMemory, EndsWholeOrWithOneErrorNamingTheSound) {
  if (UNDER_ASAN) GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
  // The threadsafe style runs each death test in a newly started copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::span<const uint8_t> music = embeddedAsset("track1.ogg");
  constexpr size_t MUSIC_FRAMES = 3880800;
  // The room is given in KB and shifted into bytes, from none up to 32 MB.
  for (size_t roomKb : {0, 256, 1024, 4096, 15000, 15500, 16000, 17000, 32768}) {
    for (int threads : {1, 4}) {
      EXPECT_EXIT(
          {
            limitAddressSpace(roomKb << 10);
            try {
              TSound s = decoded(music, threads);
              _exit(s.frames() == MUSIC_FRAMES ? 0 : 3);
            } catch (const TPlatformError& e) {
              std::fprintf(stderr, "%s\n", e.what());
              // Exit 4 only for the exact "not enough memory" message; any other error is 5.
              _exit(std::string(e.what()) == std::string("not enough memory to decode ") + NAME ? 4 : 5);
            }
          },
          [roomKb](int status) {
            // With no room at all, not even the decoder can be made.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The memory error is always accepted; a whole decode is accepted only when some room
            // was given.
            return code == 4 || (code == 0 && roomKb > 0);
          },
          "")
          << roomKb << " KB of room, " << threads << " threads";
    }
  }
}
