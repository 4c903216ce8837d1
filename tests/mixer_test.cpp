// The software mixer, run directly on buffers: volumes, sums, clipping, loops,
// channel reuse and the planting sound's volume ladder.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "mixer.h"

namespace {

// A sound of the given frames (stereo unless `channels` says otherwise).
TSound soundOf(std::vector<int16_t> samples, bool loop = false, int channels = 2) {
  TSound s;
  s.name = "test";
  s.loop = loop;
  s.channels = channels;
  s.samples = std::move(samples);
  return s;
}

// A stereo sound holding one value on both sides for `frames` frames.
TSound constant(int16_t value, size_t frames, bool loop = false) {
  return soundOf(std::vector<int16_t>(frames * 2, value), loop);
}

// The next `frames` frames of output, interleaved left, right.
std::vector<int16_t> mixFrames(TMixer& m, size_t frames) {
  std::vector<int16_t> out(frames * 2, 12345);  // mix must overwrite every sample
  m.mix(out);
  return out;
}

// The left sample of the last frame after `frames` more frames.
int16_t settledLeft(TMixer& m, size_t frames = TMixer::RAMP_FRAMES + 8) {
  return mixFrames(m, frames)[frames * 2 - 2];
}

}  // namespace

TEST(Mixer, VolumeIsALinearGain) {
  struct TCase {
    int16_t sample;
    float volume;
    int16_t expected;
  };
  // The planting ladder's volumes, unity, and a negative sample.
  const TCase cases[] = {{10000, 1.0f, 10000}, {10000, 0.3f, 3000}, {10000, 0.15f, 1500},
                         {10000, 0.07f, 700},  {10000, 0.0f, 0},     {-20000, 0.5f, -10000}};
  for (const TCase& c : cases) {
    TMixer m;
    TSound s = constant(c.sample, 64);
    TChannel ch = m.reserveChannel();
    m.setVolume(ch, c.volume);
    m.playOn(&s, ch);
    std::vector<int16_t> out = mixFrames(m, 64);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], c.expected) << "sample " << c.sample << " at volume " << c.volume
                                    << ", output sample " << i;
    }
  }
}

TEST(Mixer, VoicesAreSummedAndMonoPlaysOnBothSides) {
  TMixer m;
  TSound stereo = soundOf({1000, -2000, 3000, -4000});
  TSound mono = soundOf({100, 200}, false, 1);
  m.play(&stereo);
  m.play(&mono);
  std::vector<int16_t> out = mixFrames(m, 3);
  std::vector<int16_t> expected = {1100, -1900, 3200, -3800, 0, 0};
  EXPECT_EQ(out, expected);
}

TEST(Mixer, SumsSaturateInsteadOfWrapping) {
  struct TCase {
    int16_t a, b, expected;
  };
  const TCase cases[] = {{30000, 30000, 32767}, {-30000, -30000, -32768},
                         {32767, 1, 32767},     {-32768, -1, -32768},
                         {30000, -30000, 0}};
  for (const TCase& c : cases) {
    TMixer m;
    TSound a = constant(c.a, 4), b = constant(c.b, 4);
    m.play(&a);
    m.play(&b);
    EXPECT_EQ(mixFrames(m, 4)[0], c.expected) << c.a << " + " << c.b;
  }
}

TEST(Mixer, LoopingSoundWrapsWithNoGapAcrossBuffers) {
  TMixer m;
  TSound s = soundOf({1, -1, 2, -2, 3, -3, 4, -4, 5, -5}, true);  // 5 frames
  m.play(&s);
  std::vector<int16_t> heard;
  for (size_t frames : {3, 7, 1, 2500, 11}) {  // wraps inside and at the ends of buffers
    std::vector<int16_t> out = mixFrames(m, frames);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  for (size_t f = 0; f < heard.size() / 2; ++f) {
    int16_t want = static_cast<int16_t>(f % 5 + 1);
    ASSERT_EQ(heard[2 * f], want) << "frame " << f;
    ASSERT_EQ(heard[2 * f + 1], -want) << "frame " << f;
  }
}

TEST(Mixer, NonLoopingSoundEndsAndLeavesSilence) {
  TMixer m;
  TSound s = constant(500, 100);
  m.play(&s);
  std::vector<int16_t> out = mixFrames(m, 150);
  for (size_t f = 0; f < 150; ++f) {
    ASSERT_EQ(out[2 * f], f < 100 ? 500 : 0) << "frame " << f;
  }
  EXPECT_EQ(mixFrames(m, 100), std::vector<int16_t>(200, 0));
  EXPECT_EQ(m.voiceSlots(), 0u);
}

TEST(Mixer, PlayOnABusyChannelRestartsItAtItsKeptVolume) {
  TMixer m;
  TSound first = soundOf({1000, 1000, 2000, 2000, 3000, 3000, 4000, 4000}, true);
  TSound second = soundOf({-4000, -4000, -6000, -6000, -8000, -8000});
  TChannel ch = m.reserveChannel();
  m.setVolume(ch, 0.5f);
  m.playOn(&first, ch);
  mixFrames(m, 3);  // halfway through the first sound
  m.playOn(&second, ch);
  std::vector<int16_t> out = mixFrames(m, 4);
  std::vector<int16_t> expected = {-2000, -2000, -3000, -3000, -4000, -4000, 0, 0};
  EXPECT_EQ(out, expected) << "the first sound must stop, the second start from its first frame";
}

TEST(Mixer, VolumeChangeReachesAPlayingVoiceWithinTheRamp) {
  TMixer m;
  TSound s = constant(10000, 1000, true);
  TChannel ch = m.play(&s);
  mixFrames(m, 10);
  m.setVolume(ch, 0.25f);
  std::vector<int16_t> out = mixFrames(m, TMixer::RAMP_FRAMES + 20);
  for (int f = 1; f < TMixer::RAMP_FRAMES; ++f) {
    ASSERT_LE(out[2 * f], out[2 * (f - 1)]) << "the gain must glide down, frame " << f;
  }
  EXPECT_LT(out[0], 10000);
  for (int f = TMixer::RAMP_FRAMES - 1; f < TMixer::RAMP_FRAMES + 20; ++f) {
    ASSERT_EQ(out[2 * f], 2500) << "frame " << f;
  }
}

// The planting sound's ladder, channels 1, 2 and 3 of the ring in turn: every
// volume set reaches the sound that channel is playing.
TEST(Mixer, PlantingLadderVolumesReachPlayingChannels) {
  TMixer m;
  TSound fx = constant(10000, 100000);
  TChannel c[10];
  for (TChannel& ch : c) ch = m.reserveChannel();
  auto plant = [&](int ring) {
    m.setVolume(c[1], 0.0f);
    m.setVolume(c[2], 0.07f);
    m.setVolume(c[(ring + 9) % 10], 0.15f);
    m.setVolume(c[ring], 0.3f);
    m.playOn(&fx, c[ring]);
  };
  struct TStep {
    int ring;
    int16_t expected;  // 10000 times the sum of the sounding channels' volumes
  };
  const TStep steps[] = {{1, 3000},   // channel 1 alone at 0.3
                         {2, 4500},   // 1 at 0.15, 2 at 0.3
                         {3, 4500},   // 1 silenced, 2 at 0.15, 3 at 0.3
                         {4, 5200}};  // 2 at 0.07, 3 at 0.15, 4 at 0.3
  for (const TStep& step : steps) {
    plant(step.ring);
    EXPECT_EQ(settledLeft(m), step.expected) << "after the play on channel " << step.ring;
  }
}

TEST(Mixer, ReservedChannelsPlayOnlyWhatIsPlayedOnThem) {
  TMixer m;
  TSound s = constant(1000, 50);
  TChannel reserved = m.reserveChannel();
  m.setVolume(reserved, 0.0f);
  m.play(&s);  // a fresh channel, not the reserved one
  EXPECT_EQ(settledLeft(m, 10), 1000);
  EXPECT_EQ(m.voiceSlots(), 2u);
}

TEST(Mixer, FinishedFreshChannelsAreRecycledAndTheirNumbersGoDead) {
  TMixer m;
  TSound blip = constant(100, 10);
  TChannel old = 0;
  for (int i = 0; i < 1000; ++i) {
    TChannel ch = m.play(&blip);
    ASSERT_NE(ch, old) << "channel numbers are never handed out twice";
    if (old) m.setVolume(old, 0.0f);  // names a finished channel whose slot `ch` reuses
    ASSERT_EQ(mixFrames(m, 16)[0], 100) << "play " << i;
    old = ch;
  }
  EXPECT_EQ(m.voiceSlots(), 0u);
}

TEST(Mixer, DisconnectedMixerHandsOutChannelsAndKeepsNothing) {
  TMixer m;
  TSound s = constant(1000, 10, true);
  m.disconnect();
  TChannel a = m.reserveChannel(), b = m.play(&s);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);
  m.playOn(&s, a);
  m.setVolume(a, 0.5f);
  EXPECT_EQ(mixFrames(m, 4), std::vector<int16_t>(8, 0));
  EXPECT_EQ(m.voiceSlots(), 0u);
}

TEST(Mixer, OddSizesAndUnknownChannelsAreHarmless) {
  TMixer m;
  TSound empty = soundOf({}), s = constant(700, 5);
  m.play(nullptr);
  m.play(&empty);
  m.playOn(&s, 0);
  m.playOn(&s, 9999);
  m.setVolume(-3, 0.5f);
  TChannel ch = m.reserveChannel();
  m.playOn(&s, ch);
  std::vector<int16_t> out(7, 1);  // three frames and a stray sample
  m.mix(out);
  EXPECT_EQ(out, (std::vector<int16_t>{700, 700, 700, 700, 700, 700, 0}));
  m.playOn(nullptr, ch);  // stops the channel
  EXPECT_EQ(mixFrames(m, 2), std::vector<int16_t>(4, 0));
  EXPECT_EQ(m.voiceSlots(), 1u);
}

// Commands from the game's thread while the output thread mixes (run under a
// thread sanitizer to see races; here it must at least end in the right state).
TEST(Mixer, CommandsWhileAnotherThreadMixes) {
  TMixer m;
  TSound s = constant(1000, 300, true), blip = constant(1000, 300);
  TChannel ring[10];
  for (TChannel& ch : ring) ch = m.reserveChannel();
  std::atomic<bool> stop = false;
  std::thread output([&] {
    std::vector<int16_t> buffer(2 * 1024);
    while (!stop) m.mix(buffer);
  });
  for (int i = 0; i < 20000; ++i) {
    m.setVolume(ring[i % 10], 0.1f);
    m.playOn(&s, ring[i % 10]);
    if (i % 100 == 0) m.play(&blip);
  }
  for (TChannel ch : ring) m.playOn(nullptr, ch);
  stop = true;
  output.join();
  m.setVolume(ring[0], 1.0f);
  m.playOn(&s, ring[0]);
  // The fresh plays have ended by then; only the first ring channel sounds.
  EXPECT_EQ(settledLeft(m, 400), 1000);
  EXPECT_EQ(m.voiceSlots(), 10u);
}
