// Bees: re-targeting, steering, pollination, the seed drop, the floor push,
// and the order of their random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// A bee whose first update re-targets (its first draw is 1 in 300).
int32_t seedThatRetargets() {
  // The predicate makes the same first draw a bee's update makes, r.integer(1, 300), and accepts a
  // seed only when that draw is 1.
  return seedWhere([](TRandom& r) { return r.integer(1, 300) == 1; });
}

}  // namespace

TEST(Bees, RetargetingToAnEmptyTargetKeepsDrifting) {
  const int32_t seed = seedThatRetargets();
  TWorld w;
  TDO& b = w.makeBee(10, 100, 20);
  // No current target exists, so the re-targeting draw sets following to 1 but leaves followTDO
  // empty.
  ASSERT_FALSE(w.g.currentFollowTDO);
  w.p.seedRnd(seed);
  updateBee(w.g, b);
  EXPECT_EQ(b.following, 1) << "seed " << seed;
  EXPECT_FALSE(b.followTDO) << "seed " << seed;
  // Drifting: no steering, so no velocity and no hover draws.
  EXPECT_EQ(b.xv, 0.0f);
  EXPECT_EQ(b.yv, 0.0f);
  EXPECT_EQ(b.zv, 0.0f);
  EXPECT_EQ(b.z, 20.0f);
  // The mirror makes three draws of any range to stand for the re-targeting draw and the x and y
  // jitter; the check counts on every draw advancing the generator by one step whatever its range.
  TRandom mirror;
  mirror.seed(seed);
  for (int i = 0; i < 3; ++i) mirror.integer(0, 1);
  EXPECT_EQ(w.p.random().peek(), mirror.peek()) << "seed " << seed << ": not exactly three draws";
}

TEST(Bees, RetargetingToADeadFlowerGivesUpInTheSameUpdate) {
  const int32_t seed = seedThatRetargets();
  TWorld w;
  TRef<TDO> dead = w.makeFlower(0, 0);
  dead->killMe = 1;
  TDO& b = w.makeBee(500, 100, 500);
  w.p.seedRnd(seed);
  updateBee(w.g, b);
  // The update re-targets to the dead flower (followTDO equals dead afterwards) and yet ends with
  // following at 0, without steering.
  EXPECT_EQ(b.following, 0) << "seed " << seed;
  EXPECT_EQ(b.followTDO, dead) << "seed " << seed << ": the dead target stays referenced";
  EXPECT_EQ(b.xv, 0.0f) << "a bee must never steer toward a dead flower";
  EXPECT_EQ(b.zv, 0.0f);

  // From then on, update after update, the bee re-targets exactly when its
  // first draw, an integer between 1 and 300, comes out 1: one chance in 300.
  TRandom mirror;
  mirror.seed(seed);
  // A bee that never steers makes only these three draws per update; any hover draw would put the
  // generator ahead of the mirror and fail the peek check.
  auto drawsOfAnUpdate = [&mirror] {
    const bool retargets = mirror.integer(1, 300) == 1;
    mirror.integer(-1, 1);  // x jitter
    mirror.integer(-1, 1);  // y jitter
    return retargets;
  };
  ASSERT_TRUE(drawsOfAnUpdate()) << "seed " << seed;
  int retargets = 1;
  for (int update = 2; update <= 6000; ++update) {
    // Clearing followTDO before each update lets the check tell whether this update set it again
    // by re-targeting.
    b.followTDO = nullptr;
    updateBee(w.g, b);
    const bool expected = drawsOfAnUpdate();
    retargets += expected;
    ASSERT_EQ(b.followTDO == dead, expected) << "update " << update << ", seed " << seed;
    ASSERT_EQ(b.following, 0) << "update " << update << ", seed " << seed;
    ASSERT_EQ(w.p.random().peek(), mirror.peek()) << "update " << update << ", seed " << seed;
  }
  EXPECT_EQ(b.xv, 0.0f);
  EXPECT_EQ(b.zv, 0.0f);
  // 6000 updates at one chance in 300 expect 20 re-targetings; 10 to 30 pass.
  EXPECT_NEAR(retargets, 6000 / 300, 10) << "seed " << seed;
}

TEST(Bees, AFollowedFlowerThatDiesIsGivenUpButKept) {
  TWorld w(7);
  TRef<TDO> f = w.makeFlower(0, 0);
  TDO& b = w.makeBee(1000, 100, 1000);
  b.following = 1;
  b.followTDO = f;
  // The first update steers toward the live flower at x 0, so xv turns negative.
  updateBee(w.g, b);
  const float xv = b.xv;
  ASSERT_LT(xv, 0.0f) << "steers toward the live flower";
  f->killMe = 1;
  updateBee(w.g, b);
  EXPECT_EQ(b.following, 0);
  EXPECT_EQ(b.followTDO, f);
  // After the kill the same update gives up following, keeps the reference and only damps the
  // velocity by 0.98.
  EXPECT_EQ(b.xv, xv * 0.98f) << "coasts: damping only, no steering";
}

TEST(Bees, EqualPositionOnAnAxisGivesNoAccelerationOnIt) {
  struct TCase {
    float beeX, beeZ;
    float xv, zv;  // expected after one update from rest, target at (0, 0, 0)
  };
  // From rest, one update adds 0.2 toward the target on each unequal axis and damps by 0.98,
  // giving 0.196; an equal coordinate gives exactly zero.
  const TCase cases[] = {
      {0, 300, 0.0f, -0.196f},
      {300, 0, -0.196f, 0.0f},
      {-300, 0, 0.196f, 0.0f},
      {0, 0, 0.0f, 0.0f},
  };
  for (const TCase& c : cases) {
    TWorld w(3);
    TRef<TDO> f = w.makeFlower(0, 0);
    TDO& b = w.makeBee(c.beeX, 150, c.beeZ);
    b.following = 1;
    b.followTDO = f;
    updateBee(w.g, b);
    EXPECT_FLOAT_EQ(b.xv, c.xv) << "bee at x " << c.beeX << ", z " << c.beeZ;
    EXPECT_FLOAT_EQ(b.zv, c.zv) << "bee at x " << c.beeX << ", z " << c.beeZ;
  }
}

// A constant 0.2 push damped by 0.98 settles where v = 0.98 * (v + 0.2), so v = 9.8; after n
// frames xv is 9.8 * (1 - 0.98^n): 0.196 at 1, about 6.23 at 50, about 9.33 at 150.
TEST(Bees, TopSpeedUnderAOneWayPush) {
  TWorld w(11);
  // At x 1e6 the flower stays ahead for 1000 frames at under 9.8 a frame, so the push never
  // changes sign.
  TRef<TDO> far = w.makeFlower(1.0e6f, 0);  // always ahead in x
  TDO& b = w.makeBee(0, 150, 0);
  b.following = 1;
  b.followTDO = far;
  struct TCheck {
    int frame;
    float xv, tolerance;
  };
  const TCheck checks[] = {{1, 0.196f, 1e-6f}, {50, 6.2f, 0.05f}, {150, 9.3f, 0.05f},
                           {1000, 9.8f, 0.001f}};
  float fastest = 0;
  int frame = 0;
  for (const TCheck& c : checks) {
    while (frame < c.frame) {
      updateBee(w.g, b);
      fastest = std::max(fastest, b.xv);
      ++frame;
    }
    EXPECT_NEAR(b.xv, c.xv, c.tolerance) << "xv after " << c.frame << " frames from rest";
  }
  EXPECT_LE(fastest, 9.8f + 0.001f) << "the limit is 9.8 units per frame";
}

TEST(Bees, PollinationCountsOnlyXAndZWithinTwenty) {
  struct TCase {
    float dx, y, dz;
    int32_t loss;
  };
  // A bee costs the flower 2 of lifeTimer only when both |dx| and |dz| are strictly below 20; y
  // plays no part, from 0 up to 5000.
  const TCase cases[] = {
      {20, 100, 0, 0},         {19.99f, 100, 0, 2},    {-20, 100, 0, 0},
      {-19.99f, 100, 0, 2},    {0, 100, 20, 0},        {0, 100, -19.99f, 2},
      {19.99f, 150, 19.99f, 2}, {0, 5000, 0, 2},        {-19.99f, 0, 19.99f, 2},
  };
  for (const TCase& c : cases) {
    TWorld w(5);
    TRef<TDO> f = w.makeFlower(0, 0);
    TDO& b = w.makeBee(c.dx, c.y, c.dz);
    b.following = 1;
    b.followTDO = f;
    updateBee(w.g, b);
    EXPECT_EQ(f->lifeTimer, 1600 - c.loss)
        << "bee at (" << c.dx << ", " << c.y << ", " << c.dz << ") from the flower";
  }
}

TEST(Bees, EveryHoveringBeeTakesTwoEvenFromTheCloud) {
  TWorld w(9);
  TRef<TDO> f = w.makeFlower(0, 0);
  std::vector<TDO*> bees;
  for (int i = 0; i < 5; ++i) {
    TDO& b = w.makeBee(static_cast<float>(i) - 2, 120, 0);
    b.following = 1;
    b.followTDO = f;
    bees.push_back(&b);
  }
  TDO& idle = w.makeBee(0, 120, 0);  // over the flower, but not following it
  for (TDO* b : bees) updateBee(w.g, *b);
  updateBee(w.g, idle);
  // Each of the five following bees takes 2 in one frame; the idle bee over the flower takes
  // nothing.
  EXPECT_EQ(f->lifeTimer, 1600 - 10) << "five bees, one frame";

  TDO& cloud = w.makeCloud();
  cloud.x = 0;
  cloud.z = 0;
  TRef<TDO> colour = TDO::New(w.g);
  colour->colourMe(w.g, 2);
  colour->x = 5;
  colour->y = 300;
  colour->z = -5;
  colour->followTDO = w.g.cloud;
  colour->following = 1;
  // The coloured bee at x 5, z -5 lies inside the 20-unit square around the cloud at (0, 0), so
  // its update takes 2 from the cloud.
  updateBee(w.g, *colour);
  EXPECT_EQ(cloud.lifeTimer, -2) << "the cloud as target loses lifeTimer like a flower";
}

TEST(Bees, SeedsDropEveryThreeHundredBeeUpdates) {
  TWorld w(21);
  std::vector<TRef<TDO>> bees;
  // A queen and two coloured bees take turns; the shared seedTimer counts bee updates whichever
  // bee makes them.
  for (int colour : {0, 3, 6}) {
    TRef<TDO> b = TDO::New(w.g);
    if (colour == 0) {
      b->queenMe(w.g);
    } else {
      b->colourMe(w.g, colour);
    }
    b->y = 100;  // clear of the floor push
    bees.push_back(b);
  }
  w.g.seedCount = 3;
  std::vector<int> drops;
  // Starting with seedTimer at 0, the first update drops a seed and sets the timer to 300, so
  // three pending seeds drop at updates 1, 301 and 601.
  for (int update = 1; update <= 1200; ++update) {
    TDO& b = *bees[(update - 1) % 3];
    b.xv = 4;  // a flying bee: the seed must not take its velocity
    b.yv = -3;
    b.zv = 5;
    // The position is read before the update, so the seed is placed where the bee was before this
    // update moved it.
    const float x = b.x, y = b.y, z = b.z;
    const size_t before = w.g.TDO_list.size();
    updateBee(w.g, b);
    ASSERT_GE(w.g.seedTimer, 0) << "update " << update;
    if (w.g.TDO_list.size() == before) continue;
    drops.push_back(update);
    const TDO& s = *w.g.TDO_list.at(w.g.TDO_list.size() - 1);
    EXPECT_EQ(s.kind, KINDSEED) << "update " << update;
    EXPECT_EQ(s.image, w.g.seed);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.x, x) << "update " << update << ": at the dropping bee's place";
    EXPECT_EQ(s.y, y) << "update " << update;
    EXPECT_EQ(s.z, z) << "update " << update;
    // b.frame is read after the update; the seed's type is the dropping bee's frame, 0 for the
    // queen.
    EXPECT_EQ(s.seedType, b.frame) << "update " << update << ": the dropping bee's frame";
    EXPECT_EQ(s.xv, 0.0f);
    EXPECT_EQ(s.yv, 0.0f);
    EXPECT_EQ(s.zv, 0.0f);
  }
  EXPECT_EQ(drops, (std::vector<int>{1, 301, 601}));
  EXPECT_EQ(w.g.seedCount, 0);
  EXPECT_EQ(w.g.seedTimer, 0);
  // After a pause the next pending seed drops at the very next bee update.
  w.g.seedCount = 1;
  const size_t before = w.g.TDO_list.size();
  updateBee(w.g, *bees[0]);
  EXPECT_EQ(w.g.TDO_list.size(), before + 1);
  EXPECT_EQ(w.g.seedTimer, 300);
}

TEST(Bees, OneUpdateDrawsInTheOrderRetargetHoverSeedJitter) {
  struct TCase {
    bool steering, drop;
    const char* name;
  };
  const TCase cases[] = {{false, false, "drifting"},
                         {true, false, "steering"},
                         {false, true, "drifting, dropping a seed"},
                         {true, true, "steering, dropping a seed"}};
  for (const TCase& c : cases) {
    for (int32_t seed = 1; seed <= 12; ++seed) {
      TWorld w(seed);
      // The flower shares the bee's x, so x holds only the jitter, while z lies 1000 ahead and
      // gives zv 0.196 whenever the bee steers.
      TRef<TDO> f = w.makeFlower(0, 1000);  // same x, far in z
      TDO& b = w.makeBee(0, 100, 0);
      if (c.steering) {
        b.following = 1;
        b.followTDO = f;
      }
      if (c.drop) w.g.seedCount = 1;
      w.p.seedRnd(seed);
      updateBee(w.g, b);

      TRandom mirror;
      mirror.seed(seed);
      const bool retargets = mirror.integer(1, 300) == 1;
      // A re-targeting draw of 1 makes even a drifting bee steer in that same update.
      const bool steers = c.steering || retargets;
      float yv = 0;
      if (steers) {
        const double r1 = mirror.real(-100, 100);
        // The hover test draws r1 and pushes down by 0.2 when the bee is above target y + 150 +
        // r1, then draws r2 and pushes up when below target y + 150 + r2; both heights are
        // computed in double.
        if (100.0 > 0.0 + 150 + r1) yv -= 0.2f;
        const double r2 = mirror.real(-100, 100);
        if (100.0 < 0.0 + 150 + r2) yv += 0.2f;
      }
      // Dropping a seed draws three reals after the hover draws and before the jitter; only their
      // count matters here.
      if (c.drop) {
        mirror.real(-5000, 5000);
        mirror.real(10, 200);
        mirror.real(-5000, 5000);
      }
      const auto jx = static_cast<float>(mirror.integer(-1, 1));
      const auto jy = static_cast<float>(mirror.integer(-1, 1));
      const std::string where = std::string(c.name) + ", seed " + std::to_string(seed);
      EXPECT_EQ(b.x, jx) << where;
      // The y jitter is added as is, while the hover push arrives damped by 0.98.
      EXPECT_FLOAT_EQ(b.y, 100 + jy + yv * 0.98f) << where;
      EXPECT_FLOAT_EQ(b.zv, steers ? 0.196f : 0.0f) << where;
      EXPECT_EQ(w.p.random().peek(), mirror.peek()) << where << ": draws left over or missing";
    }
  }
}

TEST(Bees, TheHoverTestsAddAndCompareInDoublePrecision) {
  // The bee sits exactly on the 32-bit rounding of one test's height, just
  // beyond the height itself: a double comparison pushes it, a 32-bit one
  // would see the two equal and not push.
  struct TCase {
    int test;  // 1: the downward test with r1; 2: the upward test with r2
    const char* name;
  };
  const float targetY = 64.3f;
  for (const TCase& c : {TCase{1, "above the first height"}, TCase{2, "below the second"}}) {
    auto heights = [&](TRandom& r, double& h1, double& h2) {
      if (r.integer(1, 300) == 1) return false;  // re-targeting would end the steering
      h1 = double{targetY} + 150 + r.real(-100, 100);
      h2 = double{targetY} + 150 + r.real(-100, 100);
      return true;
    };
    const int32_t seed = seedWhere([&](TRandom& r) {
      double h1 = 0, h2 = 0;
      if (!heights(r, h1, h2)) return false;
      // The seed is accepted when rounding the chosen height to float moves it past the height:
      // upward for the first test, downward for the second.
      return c.test == 1 ? static_cast<double>(static_cast<float>(h1)) > h1
                         : static_cast<double>(static_cast<float>(h2)) < h2;
    });
    TWorld w;
    TDO& target = w.makeCloud();
    target.x = 0;
    target.y = targetY;
    target.z = 0;
    TDO& b = w.makeBee(0, 0, 0);
    b.following = 1;
    // Target and bee share x and z, so only the hover tests act on y.
    b.followTDO = w.g.cloud;
    TRandom mirror;
    mirror.seed(seed);
    double height1 = 0, height2 = 0;
    heights(mirror, height1, height2);
    // The bee sits on the float rounding of the height, so only a double comparison sees it as
    // beyond.
    b.y = static_cast<float>(c.test == 1 ? height1 : height2);
    const float y = b.y;
    w.p.seedRnd(seed);
    updateBee(w.g, b);
    float yv = 0;
    if (double{y} > height1) yv -= 0.2f;
    if (double{y} < height2) yv += 0.2f;
    EXPECT_NE(yv, 0.0f) << c.name << ", seed " << seed;
    EXPECT_FLOAT_EQ(b.yv, yv * 0.98f) << c.name << ", seed " << seed << ", bee y " << y
                                      << ", heights " << height1 << " and " << height2;
  }
}

TEST(Bees, FloorPushThrowsARestingBeeUp) {
  struct TCase {
    float startY;
    float height;  // about where it ends, with the jitter of its x and y
    int pushes;    // updates that pushed it
  };
  const TCase cases[] = {{28.5f, 128, 1}, {10, 500, 5}};
  for (const TCase& c : cases) {
    const int32_t seed = 4;
    TWorld w(seed);
    TDO& b = w.makeBee(0, c.startY, 0);
    int pushes = 0;
    float lowest = 1e9f;
    // The first two frames against the generator (after the three reals of
    // New): a drifting bee draws the re-targeting integer, then its x and y
    // jitter. The push comes after the motion: it first moves the bee in the
    // next frame, damped to 1.96.
    TRandom mirror;
    mirror.seed(seed);
    for (int i = 0; i < 3; ++i) mirror.real(0, 1);
    float y = c.startY;
    for (int frame = 1; frame <= 600; ++frame) {
      // What yv would be from damping alone; any update that leaves yv above this got a floor
      // push.
      const float damped = b.yv * 0.98f;
      updateBee(w.g, b);
      if (frame <= 2) {
        mirror.integer(1, 300);
        mirror.integer(-1, 1);
        // Frame 1 adds only the y jitter; frame 2 adds the jitter plus the frame-1 push of 2.0
        // damped to 1.96.
        y = y + static_cast<float>(mirror.integer(-1, 1)) + (frame == 1 ? 0.0f : 2.0f * 0.98f);
        EXPECT_EQ(b.y, y) << "from y " << c.startY << ", frame " << frame << ", seed " << seed;
        if (frame == 1) {
          EXPECT_EQ(b.yv, 2.0f) << "from y " << c.startY << ", seed " << seed;
        }
      }
      if (b.yv > damped) ++pushes;
      // The first ten frames are left out so the starting height and the early climb do not count
      // as falling back.
      if (frame > 10) lowest = std::min(lowest, b.y);
    }
    EXPECT_EQ(pushes, c.pushes) << "from y " << c.startY << ", seed " << seed;
    EXPECT_NEAR(b.y, c.height, 50) << "from y " << c.startY << ", seed " << seed;
    EXPECT_GT(lowest, 30) << "from y " << c.startY << ": it must not fall back";
    EXPECT_EQ(b.z, 0.0f) << "a bee that never steers keeps its z";
  }
}

TEST(Bees, ASeedDroppedByTheLastObjectWalkedWaitsForTheNextFrame) {
  struct TCase {
    bool dropperLast;
    float yv;      // the seed's after the frame of its drop
    int seedDraws; // seed cells drawn in that frame
  };
  // When the dropper is last in the list, the seed gets no update in its own frame; when another
  // bee follows it, the seed also moves (yv -0.98) and is drawn once.
  const TCase cases[] = {{true, 0.0f, 0}, {false, -0.98f, 1}};
  for (const TCase& c : cases) {
    TWorld w(13);
    TDO& dropper = w.makeBee(0, 120, -1000);
    if (!c.dropperLast) w.makeBee(0, 120, -900);  // walked after the dropper
    w.g.seedCount = 1;
    w.step();
    ASSERT_EQ(countKind(w.g, KINDSEED), 1);
    const TDO& s = *w.g.TDO_list.at(w.g.TDO_list.size() - 1);
    EXPECT_FLOAT_EQ(s.yv, c.yv) << (c.dropperLast ? "dropper last" : "dropper not last");
    int drawn = 0;
    // Counting DrawCell calls that use the seed image tells whether the new seed was drawn in its
    // drop frame.
    for (const TCall& call : w.p.callsOf(TOp::DrawCell)) drawn += call.image == w.g.seed;
    EXPECT_EQ(drawn, c.seedDraws) << (c.dropperLast ? "dropper last" : "dropper not last");
    EXPECT_NE(&s, &dropper);
    w.step();
    EXPECT_LT(s.yv, 0.0f) << "falls by the next frame in any case";
  }
}

TEST(Bees, NeverMoreThan208BeesThroughEveryMilestone) {
  const int32_t seed = 31;
  TWorld w(seed);
  // 1200 meadow seeds let the foliage count pass 500, which the test counts on to reach the queen
  // and the 208-bee cap.
  w.makeMeadow(1200);  // enough seeds to pass every milestone and the cap
  int most = 0;
  for (int frame = 1; frame <= 2400; ++frame) {
    w.step();
    most = std::max(most, countKind(w.g, KINDBEE));
  }
  ASSERT_GT(w.g.foliageCount, 500) << "seed " << seed << ": the run must pass the queen's 500";
  EXPECT_EQ(most, 208) << "seed " << seed;
  EXPECT_EQ(countKind(w.g, KINDBEE), 208) << "seed " << seed;
  std::vector<int> colours;
  int queens = 0;
  for (size_t i = 0; i < w.g.TDO_list.size(); ++i) {
    const TDO& o = *w.g.TDO_list.at(i);
    if (o.kind != KINDBEE) continue;
    if (o.image == w.g.bee2) ++queens;
    // Frame 0 is left out; each coloured frame from 1 to 6 must appear exactly once.
    if (o.frame > 0) colours.push_back(o.frame);
  }
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "seed " << seed;
  EXPECT_EQ(queens, 1) << "seed " << seed;
}
