// The cloud and planting: steering after the pointer, its cells, planting
// under the button, the planting sound's gap and ring of channels, and one
// whole run of the meadow's cycle through the main routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// A world with the cloud and the planting sound's ring, on a clock that only
// the test moves.
struct TPlantingWorld : TWorld {
  TPlantingWorld() {
    p.pacedClock = false;
    makeCloud();
    makeRing();
  }
  // One frame of planting after `ms` milliseconds, the button as given.
  void plantingFrame(bool held, uint32_t ms) {
    p.clock += ms;
    p.setLeftButton(held);
    planting(g);
  }
};

}  // namespace

TEST(Cloud, ACentredPointerTargetsFiveHundredAheadAndTheCloudSwingsAboutIt) {
  struct TCase {
    float cameraX, cameraZ;
  };
  for (const TCase& c : {TCase{0, 0}, TCase{250.5f, -1234.25f}}) {
    const int32_t seed = 19;
    TWorld w(seed);
    TDO& cloud = w.makeCloud();
    w.g.cameraX = c.cameraX;
    w.g.cameraZ = c.cameraZ;
    float swing = 0, lowest = cloud.y;
    for (int frame = 1; frame <= 1500; ++frame) {
      updateCloud(w.g, cloud);
      if (frame <= 100) lowest = std::min(lowest, cloud.y);
      if (frame > 600) {
        swing = std::max({swing, std::fabs(cloud.x - cloud.dx), std::fabs(cloud.y - cloud.dy),
                          std::fabs(cloud.z - cloud.dz)});
      }
    }
    const std::string where = "camera at x " + std::to_string(c.cameraX) + ", z " +
                              std::to_string(c.cameraZ) + ", seed " + std::to_string(seed);
    EXPECT_EQ(cloud.dx, c.cameraX) << where;
    EXPECT_EQ(cloud.dy, 64.0f) << where;
    EXPECT_EQ(cloud.dz, c.cameraZ - 500.0f) << where;
    EXPECT_NEAR(lowest, 43, 2) << where << ": sinking from 128, it overshoots 64";
    EXPECT_GT(swing, 0.5f) << where << ": the cloud never comes to rest";
    EXPECT_LE(swing, 11.0f) << where << ": it swings within about ten units";
  }
}

TEST(Cloud, ThePointerMovesTheTargetMirroredAcrossAndNearerBelow) {
  struct TCase {
    int pointerX, pointerY;
    float dx, dz;  // with the camera at (100, 96, 1000)
  };
  const TCase cases[] = {
      {512, 384, 100, 500},
      {512 + 190, 384, 0, 500},           // right of the centre: smaller x
      {512 - 190, 384, 200, 500},
      {512, 384 + 110, 100, 600},         // below the centre: nearer
      {512, 384 - 110, 100, 400},
      {0, 0, 100 + 512 / 1.9f, 500 - 384 / 1.1f},
      {1023, 767, 100 - 511 / 1.9f, 500 + 383 / 1.1f},
  };
  for (const TCase& c : cases) {
    TWorld w;
    TDO& cloud = w.makeCloud();
    w.g.cameraX = 100;
    w.g.cameraZ = 1000;
    w.p.setPointer(c.pointerX, c.pointerY);
    updateCloud(w.g, cloud);
    EXPECT_NEAR(cloud.dx, c.dx, 1e-3) << "pointer (" << c.pointerX << ", " << c.pointerY << ")";
    EXPECT_NEAR(cloud.dz, c.dz, 1e-3) << "pointer (" << c.pointerX << ", " << c.pointerY << ")";
  }
}

TEST(Cloud, TopSpeedIs18Point9) {
  // Far to one side of its target on every axis, on one side and then on the
  // other: each axis is steered by 2.1 a frame and damped by 0.9.
  const char* const axes[3] = {"x", "y", "z"};
  for (const float side : {-1.0f, 1.0f}) {
    TWorld w;
    TDO& cloud = w.makeCloud();
    cloud.x = cloud.y = cloud.z = side * 100000;
    const float toward = -side;  // the sign of the speed toward the target
    float fastest[3] = {0, 0, 0};
    float* const speeds[3] = {&cloud.xv, &cloud.yv, &cloud.zv};
    for (int frame = 1; frame <= 300; ++frame) {
      updateCloud(w.g, cloud);
      for (int a = 0; a < 3; ++a) {
        fastest[a] = std::max(fastest[a], *speeds[a] * toward);
        if (frame == 1) {
          EXPECT_NEAR(*speeds[a], toward * 1.89f, 1e-5)
              << axes[a] << " after one frame, cloud at " << side * 100000;
        }
      }
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(*speeds[a], toward * 18.9f, 1e-3) << axes[a] << ", cloud at " << side * 100000;
      EXPECT_LE(fastest[a], 18.9f + 1e-3f) << axes[a] << ", cloud at " << side * 100000;
    }
  }
}

TEST(Cloud, PoseAndRainCellsByTheClock) {
  struct TCase {
    uint32_t clock;
    int32_t plain, raining;
  };
  const TCase cases[] = {
      {0, 0, 2},
      {199, 0, 2},
      {200, 0, 3},
      {599, 0, 2},
      {600, 1, 3},
      {1199, 1, 3},
      {1200, 0, 2},
      {1000000, 0, 2},
      {0x7FFFFFFFu, 1, 2},   // the last positive value: 3579139 poses, 10737418 rain steps
      {0x80000000u, 1, 2},   // past the wrap: -2147483648
      {0xFFFFFFFFu, 0, 2},   // -1
      {0xFFFFFE0Cu, 0, 2},   // -500: truncated toward zero, not counted from the wrap
      {0xFFFFFDA8u, 1, 3},   // -600
      {0xFFFFFF38u, 0, 3},   // -200
      {0xFFFFFB50u, 0, 2},   // -1200
  };
  for (const TCase& c : cases) {
    TWorld w;
    TDO& cloud = w.makeCloud();
    w.p.clock = c.clock;
    updateCloud(w.g, cloud);
    EXPECT_EQ(cloud.frame, c.plain) << "clock " << static_cast<int32_t>(c.clock) << ", plain";
    cloud.rainTimer = 2;
    updateCloud(w.g, cloud);
    EXPECT_EQ(cloud.frame, c.raining) << "clock " << static_cast<int32_t>(c.clock) << ", rain";
    EXPECT_EQ(cloud.rainTimer, 1);
    updateCloud(w.g, cloud);
    EXPECT_EQ(cloud.rainTimer, 0);
    updateCloud(w.g, cloud);
    EXPECT_EQ(cloud.rainTimer, 0) << "never negative";
    EXPECT_EQ(cloud.frame, c.plain) << "clock " << static_cast<int32_t>(c.clock) << ", after rain";
  }
}

TEST(Planting, AHeldButtonPlantsEveryTwentyFramesUnderTheCloud) {
  TPlantingWorld w;
  TDO& cloud = *w.g.cloud;
  std::vector<int> plantedIn, rainingIn;
  for (int frame = 1; frame <= 100; ++frame) {
    // The world step comes before planting, as in the frame loop: a planting
    // in frame n shows the raining cells in frames n + 1 to n + 30.
    w.step();
    if (cloud.frame >= 2) rainingIn.push_back(frame);
    cloud.x = 10.0f * frame;  // wherever the cloud is at that moment
    cloud.z = -5.0f * frame;
    w.g.TDO_list.objectsChanged();
    const bool held = frame >= 5 && frame <= 70;
    const size_t before = w.g.TDO_list.size();
    w.plantingFrame(held, 17);
    if (w.g.TDO_list.size() == before) continue;
    plantedIn.push_back(frame);
    TRef<TDO> f = w.g.TDO_list.ref(w.g.TDO_list.size() - 1);
    EXPECT_EQ(f->kind, KINDFLOWER) << "frame " << frame;
    EXPECT_EQ(f->x, cloud.x) << "frame " << frame;
    EXPECT_EQ(f->z, cloud.z) << "frame " << frame;
    EXPECT_EQ(f->y, 0.0f) << "frame " << frame;
    EXPECT_EQ(f->lifeTimer, 1600);
    EXPECT_EQ(w.g.currentFollowTDO, f) << "frame " << frame << ": the bees' new target";
    EXPECT_EQ(cloud.rainTimer, 30) << "frame " << frame;
    EXPECT_EQ(w.g.cloudTimer, 20) << "frame " << frame;
  }
  EXPECT_EQ(plantedIn, (std::vector<int>{5, 25, 45, 65}));
  // Each planting restarts the rain, which ends 30 frames after the last one.
  std::vector<int> raining;
  for (int frame = 6; frame <= 95; ++frame) raining.push_back(frame);
  EXPECT_EQ(rainingIn, raining);
  // Released: no more flowers, and the cool-down runs out.
  EXPECT_EQ(w.g.cloudTimer, 0);
  EXPECT_EQ(countKind(w.g, KINDFLOWER), 4);
}

TEST(Planting, TheSoundComesAtOnceThenEverySixthPlantingAtSixtyFrames) {
  // The frame loop itself, at 16, 17, 17 ms a frame.
  TPlantingWorld w;
  w.p.pacedClock = true;
  w.p.setLeftButton(true);
  std::vector<int> plantings, sounds;
  for (int frame = 1; frame <= 400; ++frame) {
    const size_t flowers = countKind(w.g, KINDFLOWER);
    w.p.calls.clear();
    framePass(w.g);
    if (countKind(w.g, KINDFLOWER) > static_cast<int>(flowers)) plantings.push_back(frame);
    if (!w.p.callsOf(TOp::PlaySoundOn).empty()) sounds.push_back(frame);
  }
  ASSERT_EQ(plantings.size(), 20u);
  EXPECT_EQ(plantings[1], 21);
  EXPECT_EQ(sounds, (std::vector<int>{1, 121, 241, 361}))
      << "plantings 1, 7, 13 and 19: the fifth after a sound comes only 1667 ms later";
}

TEST(Planting, TheRingAndItsVolumeLadder) {
  TPlantingWorld w;
  const std::vector<TChannel>& c = w.g.c;
  // The calls each play makes: channel index and volume, then the play.
  struct TVolume {
    int channel;
    float volume;
  };
  struct TPlay {
    int number;
    std::vector<TVolume> volumes;
    int playedOn;
  };
  const TPlay ladder[] = {
      {1, {{1, 0.0f}, {2, 0.07f}, {3, 0.15f}, {4, 0.3f}}, 4},
      {8, {{1, 0.0f}, {2, 0.07f}, {0, 0.15f}, {1, 0.3f}}, 1},
      {9, {{1, 0.0f}, {2, 0.07f}, {1, 0.15f}, {2, 0.3f}}, 2},
      {10, {{1, 0.0f}, {2, 0.07f}, {2, 0.15f}, {3, 0.3f}}, 3},
      {11, {{1, 0.0f}, {2, 0.07f}, {3, 0.15f}, {4, 0.3f}}, 4},
  };
  std::vector<int> ring;
  for (int play = 1; play <= 12; ++play) {
    w.p.calls.clear();
    w.g.cloudTimer = 0;
    w.plantingFrame(true, 2000);
    std::vector<TCall> volumes = w.p.callsOf(TOp::SetChannelVolume);
    std::vector<TCall> plays = w.p.callsOf(TOp::PlaySoundOn);
    ASSERT_EQ(plays.size(), 1u) << "play " << play;
    EXPECT_EQ(plays[0].sound, w.g.fxSound);
    int index = -1;
    for (int i = 0; i < 10; ++i) index = c[i] == plays[0].i ? i : index;
    ring.push_back(index);
    for (const TPlay& expected : ladder) {
      if (expected.number != play) continue;
      ASSERT_EQ(volumes.size(), expected.volumes.size()) << "play " << play;
      for (size_t k = 0; k < volumes.size(); ++k) {
        EXPECT_EQ(volumes[k].i, c[expected.volumes[k].channel])
            << "play " << play << ", volume call " << k + 1;
        EXPECT_EQ(volumes[k].a, expected.volumes[k].volume)
            << "play " << play << ", volume call " << k + 1;
      }
      EXPECT_EQ(index, expected.playedOn) << "play " << play;
      // The volume call comes before the play.
      size_t lastVolume = 0, playAt = 0;
      for (size_t k = 0; k < w.p.calls.size(); ++k) {
        if (w.p.calls[k].op == TOp::SetChannelVolume) lastVolume = k;
        if (w.p.calls[k].op == TOp::PlaySoundOn) playAt = k;
      }
      EXPECT_LT(lastVolume, playAt) << "play " << play;
    }
    // What the fixed channels 1 and 2 are left at, play by play.
    if (play == 8) {
      EXPECT_EQ(w.p.channelVolume[c[1]], 0.3f);
    }
    if (play == 9) {
      EXPECT_EQ(w.p.channelVolume[c[1]], 0.15f);
      EXPECT_EQ(w.p.channelVolume[c[2]], 0.3f);
    }
    if (play == 10) {
      EXPECT_EQ(w.p.channelVolume[c[1]], 0.0f) << "channel 1 goes silent";
      EXPECT_EQ(w.p.channelVolume[c[2]], 0.15f);
    }
    if (play == 11) {
      EXPECT_EQ(w.p.channelVolume[c[1]], 0.0f);
      EXPECT_EQ(w.p.channelVolume[c[2]], 0.07f) << "channel 2 stays at 0.07";
    }
  }
  EXPECT_EQ(ring, (std::vector<int>{4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
}

TEST(Planting, TheSoundGapIsMeasuredAcrossTheClockWrap) {
  struct TCase {
    int32_t lastmus;
    uint32_t clock;
    bool sounds;
  };
  const TCase cases[] = {
      {INT32_MAX - 100, static_cast<uint32_t>(INT32_MAX) - 100 + 1970, true},
      {INT32_MAX - 100, static_cast<uint32_t>(INT32_MAX) - 100 + 1969, false},
      {-16 - 1970, 0xFFFFFFF0u, true},
      {-1000, 969, false},
      {-1000, 970, true},
      {0, 1969, false},
      {5000, 4000, false},  // a last sound in the future is no reason to play
  };
  for (const TCase& c : cases) {
    TPlantingWorld w;
    w.g.lastmus = c.lastmus;
    w.p.clock = c.clock;
    w.plantingFrame(true, 0);
    EXPECT_EQ(w.p.callsOf(TOp::PlaySoundOn).size(), c.sounds ? 1u : 0u)
        << "last sound at " << c.lastmus << ", clock " << static_cast<int32_t>(c.clock);
    EXPECT_EQ(w.g.lastmus, c.sounds ? static_cast<int32_t>(c.clock) : c.lastmus);
    EXPECT_EQ(countKind(w.g, KINDFLOWER), 1) << "the flower comes either way";
  }
}

TEST(Planting, AButtonHeldAsTheLoopStartsPlantsInTheFirstFrame) {
  TScriptedPlatform p;
  p.setLeftButton(true);  // also leaves the title
  TGame g(p);
  int checked = 0;
  p.onPresent = [&](TScriptedPlatform& s, int frame) {
    if (frame != 36) return;  // one title frame, 34 fade frames, then the loop
    ++checked;
    EXPECT_EQ(countKind(g, KINDFLOWER), 1);
    const TDO& f = *g.TDO_list.at(g.TDO_list.size() - 1);
    EXPECT_EQ(f.kind, KINDFLOWER);
    EXPECT_EQ(f.x, g.cloud->x) << "under the cloud after its first step";
    EXPECT_EQ(f.z, g.cloud->z);
    EXPECT_EQ(g.cloud->rainTimer, 30);
    std::vector<TCall> plays = s.callsOf(TOp::PlaySoundOn);
    ASSERT_EQ(plays.size(), 1u) << "the first planting sounds at once";
    EXPECT_EQ(plays[0].i, g.c[4]);
    s.pressKey(KEY_ESCAPE);
  };
  EXPECT_EQ(petalhumMain(g), 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(p.frames, 36);
}

TEST(Planting, AWholeRunGrowsAMeadowUpToTheFirstColouredBee) {
  TScriptedPlatform p;
  p.record = false;
  p.setLeftButton(true);
  const uint32_t startClock = p.clock;  // start-up seeds the generator from it
  TGame g(p);
  // The first frame (counting presents) in which each stage of the cycle shows.
  struct TFirst {
    int flower = 0, flowerGone = 0, fallingSeed = 0, plant = 0, grownPlant = 0,
        colouredBee = 0;
  } first;
  int planted = 0, beesAtColour = 0;
  p.onPresent = [&](TScriptedPlatform& s, int frame) {
    // Slow circles inside the screen's middle, clear of the scroll zones.
    s.setPointer(512 + static_cast<int>(250 * std::sin(frame / 90.0)),
                 500 + static_cast<int>(90 * std::sin(frame / 70.0)));
    if (frame <= 35) return;  // title and fade
    if ((frame - 36) % 20 == 0) ++planted;
    auto mark = [frame](int& at, bool seen) {
      if (at == 0 && seen) at = frame;
    };
    mark(first.flowerGone, countKind(g, KINDFLOWER) < planted);
    for (size_t i = 0; i < g.TDO_list.size(); ++i) {
      const TDO& o = *g.TDO_list.at(i);
      mark(first.flower, o.kind == KINDFLOWER);
      mark(first.fallingSeed, o.kind == KINDSEED && o.yv < 0);
      mark(first.plant, o.kind == KINDFOLIAGE);
      mark(first.grownPlant, o.kind == KINDFOLIAGE && o.frame == o.maxFrame);
      if (first.colouredBee == 0 && o.kind == KINDBEE && o.frame == 1) {
        first.colouredBee = frame;
        beesAtColour = countKind(g, KINDBEE);
        EXPECT_EQ(g.foliageCount, 100);
        EXPECT_EQ(o.image, g.bee);
        EXPECT_EQ(o.followTDO, g.cloud) << "heads for the cloud";
      }
    }
    if (first.colouredBee != 0 || frame >= 8000) s.pressKey(KEY_ESCAPE);
  };
  EXPECT_EQ(petalhumMain(g), 0);
  const std::string seed =
      "clock at start-up " + std::to_string(startClock) + "; first flower " +
      std::to_string(first.flower) + ", first gone " + std::to_string(first.flowerGone) +
      ", falling seed " + std::to_string(first.fallingSeed) + ", plant " +
      std::to_string(first.plant) + ", full-grown " + std::to_string(first.grownPlant) +
      ", coloured bee 1 " + std::to_string(first.colouredBee);
  EXPECT_EQ(first.flower, 36) << seed;
  EXPECT_GT(first.flowerGone, first.flower) << seed;
  EXPECT_GE(first.fallingSeed, first.flowerGone) << seed;
  EXPECT_GT(first.plant, first.fallingSeed) << seed;
  EXPECT_GT(first.grownPlant, first.plant + 40) << seed;
  EXPECT_GT(first.colouredBee, first.grownPlant) << seed;
  EXPECT_EQ(beesAtColour, 202) << seed;
}
