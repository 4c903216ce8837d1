// Deterministic replay: the same seed and input script give the same world,
// frame for frame, and a fixed run gives a pinned world hash.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "replay.h"

namespace {

constexpr int FRAMES = 3600;  // one minute of play
// The world hash after FRAMES passes of the scripted run from clock 1000000.
constexpr uint64_t PINNED_HASH = 0x5499f33520feef11ull;

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
  return text;
}

std::vector<uint64_t> hashesPerFrame(uint32_t clock, int frames) {
  TReplay replay(scriptedInput, clock);
  replay.g.TDO_list.checking = true;
  replay.start();
  std::vector<uint64_t> hashes;
  for (int i = 0; i < frames; ++i) {
    replay.frame();
    hashes.push_back(worldHash(replay.g));
  }
  return hashes;
}

}  // namespace

TEST(Replay, TwoRunsAgreeFrameForFrame) {
  const std::vector<uint64_t> first = hashesPerFrame(1000000, FRAMES);
  const std::vector<uint64_t> second = hashesPerFrame(1000000, FRAMES);
  for (int i = 0; i < FRAMES; ++i) {
    ASSERT_EQ(hex(first[i]), hex(second[i])) << "the runs part at frame " << i + 1;
  }
  // The hash sees the world move: no two consecutive frames alike.
  for (int i = 1; i < FRAMES; ++i) {
    ASSERT_NE(first[i - 1], first[i]) << "frames " << i << " and " << i + 1 << " hash alike";
  }
  // Another start time seeds another world.
  EXPECT_NE(hex(hashesPerFrame(1000017, 1)[0]), hex(first[0]));
}

TEST(Replay, MainRoutineEndsWhereFramePassesDo) {
  // The real main routine with Escape pressed after pass 600 leaves the same
  // world as start-up and 600 passes run one by one.
  constexpr int PASSES = 600, TITLE_FRAMES = 35;  // one title frame, 34 fade
  TReplay replay(scriptedInput, 1000000);
  replay.input = [](TScriptedPlatform& p, int frame) {
    scriptedInput(p, frame);
    if (frame == TITLE_FRAMES + PASSES) p.pressKey(KEY_ESCAPE);
  };
  replay.input(replay.p, 0);
  EXPECT_EQ(petalhumMain(replay.g), 0);
  EXPECT_EQ(replay.p.frames, TITLE_FRAMES + PASSES);
  EXPECT_EQ(hex(worldHash(replay.g)), hex(replayHash(PASSES)));
}

TEST(Replay, ScriptedMinuteMatchesThePinnedHash) {
  TReplay replay(scriptedInput, 1000000);
  replay.g.TDO_list.checking = true;
  replay.start();
  for (int i = 0; i < FRAMES; ++i) replay.frame();
  const uint64_t actual = worldHash(replay.g);
  // The run must have reached every kind of object to pin their behaviour.
  int kinds[5] = {};
  for (size_t i = 0; i < replay.g.TDO_list.size(); ++i) kinds[replay.g.TDO_list.at(i)->kind] += 1;
  EXPECT_EQ(kinds[KINDCLOUD], 1);
  EXPECT_EQ(kinds[KINDBEE], 202) << "201 plain bees and coloured bee 1 (at 100 plants)";
  EXPECT_GT(kinds[KINDFLOWER], 0);
  EXPECT_GE(kinds[KINDFOLIAGE], 100);
  EXPECT_EQ(hex(actual), hex(PINNED_HASH))
      << "The scripted run's world changed. If the change of behaviour is intended, set "
         "PINNED_HASH in tests/replay/replay_test.cpp to "
      << hex(actual) << " (tools/replay/replay_hash " << FRAMES << " prints it).";
}
