// The embedded sounds: format and exact length, headroom for the planting
// sounds over the music, the planting sound's fade and the music's loop seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "embedded.h"
#include "sound.h"

namespace {

constexpr size_t RATE = 44100;
constexpr size_t PLANTING_FRAMES = 352800;  // 8.0 s
constexpr size_t MUSIC_FRAMES = 3880800;    // 88.0 s
constexpr double PLANTING_VOLUME = 0.3;     // the loudest rung of the planting ladder
constexpr int PLANTING_OVERLAP = 5;         // plays at least 1970 ms apart, 8.0 s long
constexpr double MUSIC_VOLUME = 1.0;        // a fresh channel's volume

TSound decoded(const char* name) {
  TSound sound;
  sound.name = name;
  decodeOgg(embeddedAsset(name), sound);
  return sound;
}

double sampleAt(const TSound& s, size_t frame, int channel) {
  return s.samples[frame * static_cast<size_t>(s.channels) + static_cast<size_t>(channel)] / 32768.0;
}

// Over frames [from, to), both channels, as fractions of full scale.
double peak(const TSound& s, size_t from, size_t to) {
  double most = 0;
  for (size_t i = from; i < to; ++i) {
    for (int c = 0; c < s.channels; ++c) most = std::max(most, std::fabs(sampleAt(s, i, c)));
  }
  return most;
}

double rms(const TSound& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    for (int c = 0; c < s.channels; ++c) sum += sampleAt(s, i, c) * sampleAt(s, i, c);
  }
  return std::sqrt(sum / static_cast<double>((to - from) * static_cast<size_t>(s.channels)));
}

double decibels(double level) { return 20 * std::log10(std::max(level, 1e-9)); }

uint64_t littleEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// What the Ogg container says, page by page.
struct TOggPages {
  bool wellFormed = true;  // every page starts with "OggS" and fits the file
  std::set<uint64_t> serials;
  bool firstBegins = false;  // beginning-of-stream flag on the first page
  bool lastEnds = false;     // end-of-stream flag on the last page
  int64_t lastGranule = -1;  // sample frames up to the end of the last page
  int64_t nominalBitrate = 0;  // from the Vorbis identification header
};

TOggPages readPages(std::span<const uint8_t> bytes) {
  TOggPages pages;
  size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    if (bytes.size() - at < 27 || std::memcmp(bytes.data() + at, "OggS", 4) != 0) {
      pages.wellFormed = false;
      break;
    }
    const uint8_t* h = bytes.data() + at;
    size_t segments = h[26];
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += h[27 + k];
    size_t bodyStart = at + 27 + segments;
    if (bodyStart + body > bytes.size()) {
      pages.wellFormed = false;
      break;
    }
    pages.serials.insert(littleEndian(h + 14, 4));
    if (first) {
      pages.firstBegins = (h[5] & 2) != 0;
      const uint8_t* packet = bytes.data() + bodyStart;
      if (body >= 30 && packet[0] == 1 && std::memcmp(packet + 1, "vorbis", 6) == 0) {
        pages.nominalBitrate = static_cast<int32_t>(littleEndian(packet + 20, 4));
      }
    }
    pages.lastEnds = (h[5] & 4) != 0;
    pages.lastGranule = static_cast<int64_t>(littleEndian(h + 6, 8));
    first = false;
    at = bodyStart + body;
  }
  return pages;
}

}  // namespace

TEST(Sounds, OneVorbisStreamOfExactLength) {
  struct TCase {
    const char* name;
    size_t frames;
  };
  for (const TCase& c : {TCase{"fx1.ogg", PLANTING_FRAMES}, TCase{"track1.ogg", MUSIC_FRAMES}}) {
    SCOPED_TRACE(c.name);
    std::span<const uint8_t> bytes = embeddedAsset(c.name);
    ASSERT_FALSE(bytes.empty());
    TOggPages pages = readPages(bytes);
    EXPECT_TRUE(pages.wellFormed);
    EXPECT_EQ(pages.serials.size(), 1u) << "logical streams";
    EXPECT_TRUE(pages.firstBegins);
    EXPECT_TRUE(pages.lastEnds);
    EXPECT_EQ(pages.lastGranule, static_cast<int64_t>(c.frames)) << "granule position of the last page";
    EXPECT_EQ(pages.nominalBitrate, 160000);

    TSound sound = decoded(c.name);
    EXPECT_EQ(sound.rate, 44100);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.frames(), c.frames) << "decoded sample frames";
    EXPECT_GT(rms(sound, 0, sound.frames()), 0.01) << "whole-file RMS, expected above -40 dBFS";
  }
}

TEST(Sounds, MusicWithFivePlantingSoundsStaysBelowFullScale) {
  TSound music = decoded("track1.ogg");
  TSound fx = decoded("fx1.ogg");
  double musicPeak = peak(music, 0, music.frames());
  double fxPeak = peak(fx, 0, fx.frames());
  // The music keeps about 6 dB of headroom.
  EXPECT_GT(musicPeak, 0.35) << decibels(musicPeak) << " dBFS";
  EXPECT_LT(musicPeak, 0.6) << decibels(musicPeak) << " dBFS";
  EXPECT_GT(fxPeak, 0.1) << decibels(fxPeak) << " dBFS";
  // Worst case: every overlapping play at the loudest rung, all peaks together.
  double sum = MUSIC_VOLUME * musicPeak + PLANTING_OVERLAP * PLANTING_VOLUME * fxPeak;
  EXPECT_LT(sum, 1.0) << "music peak " << musicPeak << " + " << PLANTING_OVERLAP << " x " << PLANTING_VOLUME
                      << " x planting peak " << fxPeak;

  // A steady background: no second much louder or quieter than the rest.
  double loudest = 0, quietest = 1;
  for (size_t s = 0; s + RATE <= music.frames(); s += RATE) {
    double level = rms(music, s, s + RATE);
    loudest = std::max(loudest, level);
    quietest = std::min(quietest, level);
  }
  EXPECT_LT(decibels(loudest), -14.0) << "loudest second's RMS, dBFS";
  EXPECT_LT(decibels(loudest) - decibels(quietest), 12.0)
      << "loudest second " << decibels(loudest) << " dBFS, quietest " << decibels(quietest) << " dBFS";
}

TEST(Sounds, PlantingSoundStartsAtOnceAndFadesToSilence) {
  TSound fx = decoded("fx1.ogg");
  ASSERT_EQ(fx.frames(), PLANTING_FRAMES);
  EXPECT_LT(peak(fx, 0, 1), 0.01) << "first frame: a sound starting from a jump clicks";
  EXPECT_GT(peak(fx, 0, RATE / 20), 0.1) << "peak of the first 50 ms: the planting is heard at once";
  std::vector<double> seconds;
  for (size_t s = 0; s < PLANTING_FRAMES; s += RATE) seconds.push_back(decibels(rms(fx, s, s + RATE)));
  for (size_t s = 1; s < seconds.size(); ++s) {
    EXPECT_LT(seconds[s], seconds[s - 1]) << "RMS of second " << s << " against second " << s - 1 << ", dBFS";
  }
  double tail = peak(fx, PLANTING_FRAMES - RATE / 100, PLANTING_FRAMES);
  EXPECT_LT(tail, 0.002) << "peak of the last 10 ms: " << decibels(tail) << " dBFS";
}

TEST(Sounds, MusicLoopJoinsWithoutAJump) {
  TSound music = decoded("track1.ogg");
  const size_t n = music.frames();
  ASSERT_EQ(n, MUSIC_FRAMES);
  const size_t near = RATE / 100;  // 10 ms on each side of the seam
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    double seam = std::fabs(sampleAt(music, 0, c) - sampleAt(music, n - 1, c));
    double largest = 0;
    for (size_t i = n - near; i + 1 < n; ++i) {
      largest = std::max(largest, std::fabs(sampleAt(music, i + 1, c) - sampleAt(music, i, c)));
    }
    for (size_t i = 0; i < near; ++i) {
      largest = std::max(largest, std::fabs(sampleAt(music, i + 1, c) - sampleAt(music, i, c)));
    }
    EXPECT_LE(seam, largest) << "step from the last frame to the first, against the largest step within 10 ms of the seam";
  }
  double before = decibels(rms(music, n - 2 * near, n));
  double after = decibels(rms(music, 0, 2 * near));
  EXPECT_LT(std::fabs(after - before), 6.0)
      << "RMS of the last 20 ms " << before << " dBFS, of the first 20 ms " << after << " dBFS";
}
