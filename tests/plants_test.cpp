// Flowers, seeds and plants: growth and wilting cells, the length of a
// flower's life under bees, the target draw, falling seeds, the foliage cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

const std::vector<int32_t> FLOWER_WILT = {6, 6, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3,
                                          3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0};

struct TPlantType {
  const char* name;
  int32_t maxFrame;
  int grownAt;  // the update that first shows maxFrame
  std::vector<int32_t> wilt;
};

const TPlantType PLANT_TYPES[] = {
    {"tree", 13, 78, {13, 12, 12, 11, 11, 10, 10, 9, 9, 9, 8, 8, 7, 7, 6,
                      6, 6, 5, 5, 4, 4, 3, 3, 3, 2, 2, 1, 1, 0, 0}},
    {"bush", 9, 54, {9, 8, 8, 8, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 4,
                     4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0}},
    {"grass", 7, 42, {7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3,
                      3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0}},
};

std::string cells(const std::vector<int32_t>& v) {
  std::string s;
  for (int32_t c : v) s += std::to_string(c) + " ";
  return s;
}

// A plant of the given type, made as a landing seed makes one; the type the
// draw gave is replaced so that each type can be checked.
TRef<TDO> makePlant(TWorld& w, const TPlantType& type, int32_t seedType = 0) {
  TRef<TDO> plant = TDO::New(w.g);
  plant->foliageMe(w.g, seedType);
  plant->maxFrame = type.maxFrame;
  return plant;
}

}  // namespace

TEST(Flowers, GrowthCellsByUpdate) {
  TWorld w;
  TRef<TDO> f = w.makeFlower(0, 0);
  const std::pair<int, int32_t> expected[] = {{1, 0},  {5, 0},  {6, 1},  {11, 1},  {12, 2},
                                              {35, 5}, {36, 6}, {41, 6}, {42, 7}, {1599, 7}};
  int update = 0;
  for (auto [at, cell] : expected) {
    while (update < at) {
      updateFlower(w.g, *f);
      ++update;
    }
    EXPECT_EQ(f->frame, cell) << "flower cell in update " << at;
  }
  EXPECT_EQ(f->deathCounter, 0) << "still growing in update 1599";
}

TEST(Flowers, WithoutBeesAFlowerWiltsIn1600AndIsMarked29Later) {
  TWorld w;
  TRef<TDO> f = w.makeFlower(0, 0);
  struct {
    int wiltsAt = 0, markedAt = 0;
    std::vector<int32_t> wiltCells;
  } life;
  for (int update = 1; update <= 2000 && !f->killMe; ++update) {
    updateFlower(w.g, *f);
    if (f->deathCounter > 0 || f->killMe) {
      if (life.wiltsAt == 0) life.wiltsAt = update;
      life.wiltCells.push_back(f->frame);
    }
    if (f->killMe) life.markedAt = update;
    ASSERT_EQ(w.g.seedCount, f->killMe) << "update " << update << ": one seed, when marked";
  }
  EXPECT_EQ(life.wiltsAt, 1600);
  EXPECT_EQ(life.markedAt, 1629);
  EXPECT_EQ(life.wiltCells, FLOWER_WILT) << "wilting cells: " << cells(life.wiltCells);
}

TEST(Flowers, WiltingStartsAtTheFullHeadWhateverTheGrowth) {
  TWorld w;
  TRef<TDO> f = w.makeFlower(0, 0);
  for (int i = 0; i < 10; ++i) updateFlower(w.g, *f);
  ASSERT_EQ(f->frame, 1);
  f->lifeTimer = -500;  // bees drove it far below 0
  updateFlower(w.g, *f);
  EXPECT_EQ(f->frame, 6) << "a growing flower jumps up to cell 6";
  EXPECT_EQ(f->deathCounter, 29);
}

TEST(Flowers, BeesShortenALifeByTwoEachPerFrame) {
  struct TCase {
    int bees;
    bool beesFirst;  // the bees come before the flower in the walk
    int wiltsAt;
  };
  const TCase cases[] = {{1, true, 534},  {1, false, 534}, {2, true, 320},  {2, false, 321},
                         {5, true, 146},  {5, false, 147}, {10, true, 77},  {10, false, 78}};
  for (const TCase& c : cases) {
    const int32_t seed = 17;
    TWorld w(seed);
    w.p.record = false;
    TRef<TDO> f = w.makeFlower(0, -2000);
    // Bees hover right over the flower; their z puts them before or after it
    // in the walk, and they are put back there before every frame.
    const float beeZ = c.beesFirst ? -2001.0f : -1999.0f;
    std::vector<TDO*> bees;
    for (int i = 0; i < c.bees; ++i) bees.push_back(&w.makeBee(0, 150, beeZ));
    int wiltsAt = 0;
    for (int frame = 1; frame <= 1700 && wiltsAt == 0; ++frame) {
      for (TDO* b : bees) {
        b->x = 0;
        b->z = beeZ;
        b->xv = b->zv = 0;
        b->following = 1;
        b->followTDO = f;
      }
      w.g.TDO_list.objectsChanged();
      w.step();
      if (f->deathCounter > 0) wiltsAt = frame;
    }
    EXPECT_EQ(wiltsAt, c.wiltsAt) << c.bees << " bees " << (c.beesFirst ? "before" : "after")
                                  << " the flower, seed " << seed;
  }
}

TEST(Flowers, TheTargetDrawComesInEveryUpdateEvenTheMarkingOne) {
  // A seed whose draw in the marking update (the 1629th) picks the flower.
  const int32_t seed = seedWhere([](TRandom& r) {
    for (int i = 1; i < 1629; ++i) r.integer(200, 1);
    return r.integer(200, 1) == 1;
  });
  TWorld w;
  TRef<TDO> f = w.makeFlower(0, 0);
  TRef<TDO> other = w.makeFlower(100, 100);
  w.p.seedRnd(seed);
  TRandom mirror;
  mirror.seed(seed);
  for (int update = 1; update <= 1629; ++update) {
    w.g.currentFollowTDO = other;
    updateFlower(w.g, *f);
    const bool picked = mirror.integer(200, 1) == 1;
    ASSERT_EQ(w.p.random().peek(), mirror.peek()) << "update " << update << ", seed " << seed;
    ASSERT_EQ(w.g.currentFollowTDO == f, picked) << "update " << update << ", seed " << seed;
  }
  EXPECT_EQ(f->killMe, 1);
  EXPECT_EQ(w.g.currentFollowTDO, f) << "seed " << seed << ": picked in its marking update";
}

TEST(Seeds, DropsFromSeveralHeightsBounceAndPlantAsPrinted) {
  struct TBounce {
    int update;
    float y, yv;
  };
  struct TCase {
    float height;
    std::vector<TBounce> bounces;
    int plantsIn;
    float yv;
  };
  const TCase cases[] = {
      {1, {}, 2, -1.94f},
      {50, {{10, -0.79f, -8.96f}, {21, -0.08f, -4.74f}}, 27, -2.65f},
      {100, {{15, -7.30f, -12.81f}, {31, -6.78f, -7.04f}}, 32, 3.85f},
      {150, {{18, -0.02f, -14.94f}, {37, -2.33f, -8.50f}, {48, -4.81f, -5.00f}}, 49, 2.45f},
      {200, {{22, -16.45f, -17.58f}}, 23, 11.08f},
  };
  for (const TCase& c : cases) {
    TWorld w;
    TRef<TDO> s = TDO::New(w.g);
    s->seedMe(w.g);
    s->x = 123.5f;
    s->z = -456.25f;
    s->y = c.height;
    s->seedType = 4;
    std::vector<TBounce> bounces;
    int plantsIn = 0;
    for (int update = 1; update <= 100 && !s->killMe; ++update) {
      const float before = s->yv;
      updateSeed(w.g, *s);
      if (s->killMe) {
        plantsIn = update;
      } else if (s->y <= 0) {
        EXPECT_FLOAT_EQ(s->yv, ((before - 1.0f) * 0.98f) * -0.7f);
        bounces.push_back({update, s->y, (before - 1.0f) * 0.98f});
      }
    }
    const std::string where = "dropped from " + std::to_string(c.height);
    ASSERT_EQ(bounces.size(), c.bounces.size()) << where;
    for (size_t i = 0; i < bounces.size(); ++i) {
      EXPECT_EQ(bounces[i].update, c.bounces[i].update) << where << ", bounce " << i + 1;
      EXPECT_NEAR(bounces[i].y, c.bounces[i].y, 0.005) << where << ", bounce " << i + 1;
      EXPECT_NEAR(bounces[i].yv, c.bounces[i].yv, 0.005) << where << ", bounce " << i + 1;
    }
    EXPECT_EQ(plantsIn, c.plantsIn) << where;
    EXPECT_NEAR(s->yv, c.yv, 0.005) << where;
    // The plant grows straight below, with the seed's type.
    const TDO& plant = *w.g.TDO_list.at(w.g.TDO_list.size() - 1);
    EXPECT_EQ(plant.kind, KINDFOLIAGE) << where;
    EXPECT_EQ(plant.x, 123.5f) << where;
    EXPECT_EQ(plant.z, -456.25f) << where;
    EXPECT_EQ(plant.y, 0.0f) << where;
    EXPECT_EQ(plant.seedType, 4) << where;
    EXPECT_EQ(w.g.foliageCount, 1) << where;
  }
}

TEST(Seeds, ASeedReachingExactlyZeroAtExactlyMinusThreePlants) {
  // The velocity that gravity and damping turn into exactly -3.0.
  float before = -3.0f / 0.98f + 1.0f;
  while ((before - 1.0f) * 0.98f > -3.0f) before = std::nextafter(before, -10.0f);
  while ((before - 1.0f) * 0.98f < -3.0f) before = std::nextafter(before, 10.0f);
  ASSERT_EQ((before - 1.0f) * 0.98f, -3.0f) << "no float velocity lands at exactly -3";
  const float faster = std::nextafter(before, -10.0f);  // lands just below -3.0
  ASSERT_LT((faster - 1.0f) * 0.98f, -3.0f);

  struct TCase {
    float yv;
    bool plants;
  };
  for (const TCase& c : {TCase{before, true}, TCase{faster, false}}) {
    TWorld w;
    TRef<TDO> s = TDO::New(w.g);
    s->seedMe(w.g);
    s->yv = c.yv;
    s->y = -((c.yv - 1.0f) * 0.98f);  // reaches y 0 exactly
    updateSeed(w.g, *s);
    ASSERT_EQ(s->y, 0.0f);
    EXPECT_EQ(s->killMe, c.plants ? 1 : 0) << "landing at yv " << (c.yv - 1.0f) * 0.98f;
    EXPECT_EQ(countKind(w.g, KINDFOLIAGE), c.plants ? 1 : 0);
  }
}

TEST(Plants, GrowthAndWiltingCellsOfEachType) {
  for (const TPlantType& type : PLANT_TYPES) {
    TWorld w;
    TRef<TDO> plant = makePlant(w, type);
    int grownAt = 0;
    for (int update = 1; update <= 200; ++update) {
      updatePlant(w.g, *plant);
      ASSERT_EQ(plant->frame, std::min(type.maxFrame, update / 6))
          << type.name << ", update " << update;
      if (grownAt == 0 && plant->frame == type.maxFrame) grownAt = update;
    }
    EXPECT_EQ(grownAt, type.grownAt) << type.name;

    w.g.foliageCount = 1001;  // one over the cap: this plant starts wilting
    std::vector<int32_t> wilt;
    for (int update = 1; update <= 30; ++update) {
      ASSERT_EQ(plant->killMe, 0) << type.name << ", wilting update " << update;
      updatePlant(w.g, *plant);
      wilt.push_back(plant->frame);
    }
    EXPECT_EQ(wilt, type.wilt) << type.name << ": " << cells(wilt);
    EXPECT_EQ(plant->killMe, 1) << type.name;
  }
}

TEST(Plants, ALongLifeKeepsItsCellsAndItsCountInRange) {
  for (const TPlantType& type : PLANT_TYPES) {
    TWorld w;
    TRef<TDO> plant = makePlant(w, type);
    // Several hours of frames; the growth count must not run away.
    for (int update = 1; update <= 1'000'000; ++update) updatePlant(w.g, *plant);
    EXPECT_EQ(plant->frame, type.maxFrame) << type.name;
    EXPECT_GE(plant->spawnTimer, 6 * type.maxFrame) << type.name;
    EXPECT_LE(plant->spawnTimer, 6 * (type.maxFrame + 1)) << type.name;
    // Even a count at its very top keeps the full-grown cell without wrapping.
    plant->spawnTimer = std::numeric_limits<int32_t>::max();
    updatePlant(w.g, *plant);
    EXPECT_EQ(plant->frame, type.maxFrame) << type.name;
    EXPECT_GT(plant->spawnTimer, 0) << type.name;
    // And it still wilts through its whole row.
    w.g.foliageCount = 1001;
    std::vector<int32_t> wilt;
    for (int update = 1; update <= 30; ++update) {
      updatePlant(w.g, *plant);
      wilt.push_back(plant->frame);
    }
    EXPECT_EQ(wilt, type.wilt) << type.name << " after a long life: " << cells(wilt);
  }
}

TEST(Plants, EachCountOverTheCapSetsOnePlantWilting) {
  for (int32_t count : {1000, 1001, 1002}) {
    TWorld w;
    std::vector<TRef<TDO>> plants;
    for (int i = 0; i < 4; ++i) {
      plants.push_back(makePlant(w, PLANT_TYPES[2]));
      plants.back()->z = static_cast<float>(-1000 + i);  // the walk's order
    }
    w.g.foliageCount = count;
    w.step();
    for (int i = 0; i < 4; ++i) {
      const bool wilting = i < count - 1000;
      EXPECT_EQ(plants[i]->deathCounter, wilting ? 29 : 0)
          << "count " << count << ", plant " << i << " in the walk";
      // The first wilting update shows the full-grown cell at once.
      EXPECT_EQ(plants[i]->frame, wilting ? 7 : 0) << "count " << count << ", plant " << i;
    }
    EXPECT_EQ(w.g.foliageCount, 1000) << "count " << count;
  }
}

TEST(Plants, APlantMadeInTheWalkIsTheNextOneTheCapReaches) {
  // A seed lands while the count stands at 1000, and no plant comes after it
  // in the walk: its own plant, walked later in the same frame, wilts at once.
  TWorld w;
  TRef<TDO> old = makePlant(w, PLANT_TYPES[0]);
  old->z = -2000;  // walked before the seed
  TRef<TDO> s = TDO::New(w.g);
  s->seedMe(w.g);
  s->y = 0.5f;  // lands slowly in its next update
  s->z = -1000;
  w.place(KIND_STILL, 0, 0, -500);  // so that the seed is not the last walked
  w.g.foliageCount = 1000;
  w.step();
  ASSERT_EQ(s->killMe, 1);
  const TDO& fresh = *w.g.TDO_list.at(w.g.TDO_list.size() - 1);
  ASSERT_EQ(fresh.kind, KINDFOLIAGE);
  EXPECT_EQ(fresh.deathCounter, 29) << "wilting from its very first update";
  EXPECT_EQ(fresh.frame, fresh.maxFrame) << "showing its full-grown cell at once";
  EXPECT_EQ(old->deathCounter, 0) << "walked before the count rose";
  EXPECT_EQ(w.g.foliageCount, 1000);
}

TEST(Plants, AWiltingPlantIsRestartedAtThirty) {
  TWorld w;
  TRef<TDO> plant = makePlant(w, PLANT_TYPES[1]);
  for (int i = 0; i < 100; ++i) updatePlant(w.g, *plant);
  w.g.foliageCount = 1001;
  for (int i = 0; i < 20; ++i) updatePlant(w.g, *plant);
  ASSERT_EQ(plant->deathCounter, 10);
  ASSERT_EQ(plant->frame, 3);
  w.g.foliageCount = 1001;
  updatePlant(w.g, *plant);
  EXPECT_EQ(plant->deathCounter, 29) << "restarted";
  EXPECT_EQ(plant->frame, 9) << "back at its full-grown cell";
  EXPECT_EQ(w.g.foliageCount, 1000) << "the count is lowered all the same";
}

TEST(Plants, AWitheredPlantSproutsAgainWithinTwoThousandAsSeedTypeZero) {
  const int32_t seed = 23;
  TWorld w(seed);
  // Every draw of the test, mirrored: each plant is made with New (three
  // reals) and foliageMe (its type); its 29 first wilting updates draw
  // nothing; the last makes the replacement the same way and then draws its
  // x offset and its z offset, reals between -2000 and 2000.
  TRandom mirror;
  mirror.seed(seed);
  auto mirrorNewPlant = [&mirror] {
    mirror.real(-5000, 5000);
    mirror.real(10, 200);
    mirror.real(-5000, 5000);
    mirror.integer(0, 10);
  };
  double widest = 0;
  int sprouts = 0;
  for (int i = 0; i < 300; ++i) {
    TRef<TDO> plant = makePlant(w, PLANT_TYPES[i % 3], 5);
    mirrorNewPlant();
    plant->x = 1000.5f;
    plant->z = -3000.25f;
    w.g.foliageCount = 1001;
    for (int update = 1; update <= 30; ++update) updatePlant(w.g, *plant);
    ASSERT_EQ(plant->killMe, 1);
    mirrorNewPlant();
    const double dx = mirror.real(-2000, 2000);
    const double dz = mirror.real(-2000, 2000);
    widest = std::max({widest, std::fabs(dx), std::fabs(dz)});
    const std::string where = "seed " + std::to_string(seed) + ", plant " + std::to_string(i);
    ASSERT_EQ(w.p.random().peek(), mirror.peek()) << where << ": draws left over or missing";
    const TDO& next = *w.g.TDO_list.at(w.g.TDO_list.size() - 1);
    ASSERT_EQ(next.kind, KINDFOLIAGE) << where;
    EXPECT_EQ(next.seedType, 0) << where;
    EXPECT_EQ(next.frameOffset, 0) << where << ": a green tree";
    EXPECT_EQ(next.x, static_cast<float>(1000.5 + dx)) << where << ", offset " << dx;
    EXPECT_EQ(next.z, static_cast<float>(-3000.25 + dz)) << where << ", offset " << dz;
    EXPECT_LE(std::fabs(next.x - 1000.5f), 2000.0f) << where;
    EXPECT_LE(std::fabs(next.z + 3000.25f), 2000.0f) << where;
    EXPECT_EQ(next.y, 0.0f);
    EXPECT_EQ(w.g.foliageCount, 1001) << "the replacement is counted";
    ++sprouts;
  }
  EXPECT_EQ(sprouts, 300);
  EXPECT_GT(widest, 1900) << "seed " << seed << ": the offsets fill the square";
}

TEST(Plants, ThePlantCountNeverFallsOncePastTheCap) {
  const int32_t seed = 37;
  TWorld w(seed);
  w.makeMeadow(1150);
  int plants = 0, seedsPlanted = 0;
  bool past = false;
  for (int frame = 1; frame <= 2400; ++frame) {
    const int seedsBefore = countKind(w.g, KINDSEED);
    const int seedCountBefore = w.g.seedCount;
    w.step();
    const int seedsAfter = countKind(w.g, KINDSEED);
    // Seeds that left the list this frame are the ones that planted.
    seedsPlanted += seedsBefore + (seedCountBefore - w.g.seedCount) - seedsAfter;
    const int now = countKind(w.g, KINDFOLIAGE);
    ASSERT_EQ(now, seedsPlanted) << "frame " << frame << ", seed " << seed
                                 << ": one plant for every seed that planted";
    if (past) {
      ASSERT_GE(now, plants) << "frame " << frame << ", seed " << seed;
      ASSERT_GE(w.g.foliageCount, 1000) << "frame " << frame << ", seed " << seed;
    }
    past = past || w.g.foliageCount > 1000 || now > 1000;
    plants = now;
  }
  EXPECT_GT(plants, 1100) << "seed " << seed;
  EXPECT_EQ(w.g.foliageCount, 1000) << "seed " << seed;
}
