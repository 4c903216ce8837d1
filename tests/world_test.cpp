// World objects: New and the role setters, the foliage milestones, the depth
// sort, the walk's rule for objects made during it, and the removal.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "fixture.h"

namespace {

// The first seed under which the integer draw that follows `reals` real
// draws gives `value` between lo and hi.
int32_t seedFor(int reals, int32_t lo, int32_t hi, int32_t value) {
  // Replays the draws on a fresh generator for each seed from 1 upward; with `reals` 3 it skips
  // New's x, y and z draws and tests the integer that a role setter draws next.
  for (int32_t seed = 1;; ++seed) {
    TRandom r;
    r.seed(seed);
    for (int i = 0; i < reals; ++i) r.real(0, 1);
    if (r.integer(lo, hi) == value) return seed;
  }
}

// (sheet name, cell) of every cell drawn since the calls were last cleared.
std::vector<std::pair<std::string, int>> cellsDrawn(const TScriptedPlatform& p) {
  std::vector<std::pair<std::string, int>> out;
  // The sheet's name and the cell of each DrawCell, in call order.
  for (const TCall& c : p.callsOf(TOp::DrawCell)) out.emplace_back(c.image->name, c.i);
  return out;
}

const std::string BEE = "incbin::bee.png";
const std::string SEED = "incbin::seed.png";

}  // namespace

// New draws x in [-5000, 5000], y in [10, 200] and z in [-5000, 5000] from the world's generator
// in that order; a generator with the same seed replays them, and three objects check the sequence
// continues.
TEST(New, DrawsXThenYThenZAndAppendsAPlainBee) {
  TWorld w(77);
  TRandom r;
  r.seed(77);
  for (size_t i = 0; i < 3; ++i) {
    TRef<TDO> o = TDO::New(w.g);
    const float x = static_cast<float>(r.real(-5000, 5000));
    const float y = static_cast<float>(r.real(10, 200));
    const float z = static_cast<float>(r.real(-5000, 5000));
    EXPECT_EQ(o->x, x) << "object " << i;
    EXPECT_EQ(o->y, y) << "object " << i;
    EXPECT_EQ(o->z, z) << "object " << i;
    ASSERT_EQ(w.g.TDO_list.size(), i + 1);
    EXPECT_EQ(w.g.TDO_list.at(i), o.get()) << "object " << i << " is not last";
    EXPECT_EQ(o->kind, KINDBEE);
    EXPECT_EQ(o->image, w.g.bee);
    EXPECT_EQ(o->frame, 0);
    EXPECT_EQ(o->followTDO, nullptr);
    EXPECT_EQ(o->xv + o->yv + o->zv + o->dx + o->dy + o->dz, 0.0f);
    // The bitwise OR of the integer fields is 0 only when every one of them is 0.
    EXPECT_EQ(o->spawnTimer | o->rainTimer | o->lifeTimer | o->following | o->deathCounter |
                  o->killMe | o->facing | o->flipTimer | o->maxFrame | o->seedType |
                  o->frameOffset,
              0);
  }
}

TEST(RoleSetters, FlowerMeTakesOneOfFourLooksAndBecomesTheTarget) {
  // Pointers to members, so draw n picks the n-th look of the game.
  TImage* TGame::*const looks[4] = {&TGame::flower, &TGame::flower2, &TGame::flower3,
                                    &TGame::flower4};
  for (int32_t draw = 0; draw < 4; ++draw) {
    // A seed under which flowerMe's draw in [0, 3], coming after New's three real draws, equals
    // `draw`.
    TWorld w(seedFor(3, 0, 3, draw));
    TRef<TDO> o = TDO::New(w.g);
    const float x = o->x, z = o->z;
    o->flowerMe(w.g);
    EXPECT_EQ(o->image, w.g.*looks[draw]) << "draw " << draw << ": got " << o->image->name;
    EXPECT_EQ(o->kind, KINDFLOWER) << "draw " << draw;
    EXPECT_EQ(w.g.currentFollowTDO, o) << "draw " << draw;
    EXPECT_EQ(o->y, 0.0f);
    EXPECT_EQ(o->lifeTimer, 1600);
    EXPECT_EQ(o->frame, 0);
    EXPECT_EQ(o->x, x);
    EXPECT_EQ(o->z, z);
  }
}

TEST(RoleSetters, FoliageMeCountsThenDrawsTreeBushOrGrass) {
  struct TCase {
    int32_t draw;
    TImage* TGame::*image;
    int32_t maxFrame, frameOffset;
  };
  // Seed type 5: a tree shows row 5 of the tree sheet; bushes and grass
  // show no colour.
  const TCase cases[] = {
      {0, &TGame::tree, 13, 70},  {1, &TGame::tree, 13, 70},  {2, &TGame::bush, 9, 0},
      {3, &TGame::bush, 9, 0},    {4, &TGame::grass, 7, 0},   {7, &TGame::grass, 7, 0},
      {10, &TGame::grass, 7, 0}};
  for (const TCase& c : cases) {
    TWorld w(seedFor(3, 0, 10, c.draw));
    // foliageMe counts each plant it makes, so 41 becomes 42.
    w.g.foliageCount = 41;
    TRef<TDO> o = TDO::New(w.g);
    o->foliageMe(w.g, 5);
    EXPECT_EQ(o->image, w.g.*c.image) << "draw " << c.draw << ": got " << o->image->name;
    EXPECT_EQ(o->maxFrame, c.maxFrame) << "draw " << c.draw;
    EXPECT_EQ(o->frameOffset, c.frameOffset) << "draw " << c.draw;
    EXPECT_EQ(o->kind, KINDFOLIAGE);
    EXPECT_EQ(o->seedType, 5);
    EXPECT_EQ(o->y, 0.0f);
    EXPECT_EQ(o->frame, 0);
    EXPECT_EQ(w.g.foliageCount, 42);
  }
}

TEST(RoleSetters, CloudColourQueenAndSeed) {
  TWorld w;
  TRef<TDO> cloud = TDO::New(w.g);
  const float x = cloud->x, z = cloud->z;
  cloud->cloudMe(w.g);
  EXPECT_EQ(cloud->image, w.g.cloudimage);
  EXPECT_EQ(cloud->kind, KINDCLOUD);
  EXPECT_EQ(cloud->y, 128.0f);
  EXPECT_EQ(cloud->x, x);
  EXPECT_EQ(cloud->z, z);
  EXPECT_EQ(cloud->frame, 0);

  // The cell follows the colour up to 6, and any larger colour, such as 7 or 100, stays at cell 6.
  const std::pair<int32_t, int32_t> colours[] = {{1, 1}, {4, 4}, {6, 6}, {7, 6}, {100, 6}};
  for (auto [n, cell] : colours) {
    TRef<TDO> b = TDO::New(w.g);
    b->colourMe(w.g, n);
    EXPECT_EQ(b->frame, cell) << "colourMe(" << n << ")";
    EXPECT_EQ(b->image, w.g.bee) << "colourMe(" << n << ")";
    EXPECT_EQ(b->kind, KINDBEE) << "colourMe(" << n << ")";
  }

  TRef<TDO> queen = TDO::New(w.g);
  queen->queenMe(w.g);
  EXPECT_EQ(queen->image, w.g.bee2);
  EXPECT_EQ(queen->frame, 0);
  EXPECT_EQ(queen->kind, KINDBEE);

  TRef<TDO> seed = TDO::New(w.g);
  const float y = seed->y;
  seed->seedMe(w.g);
  EXPECT_EQ(seed->image, w.g.seed);
  EXPECT_EQ(seed->frame, 0);
  EXPECT_EQ(seed->kind, KINDSEED);
  EXPECT_EQ(seed->y, y);
}

TEST(Milestones, PlantCountsBringColouredBeesAndTheQueenAfterThePlant) {
  struct TCase {
    int32_t count;  // the plant count that the new plant reaches
    int32_t bee;    // -1: none; 0: the queen; 1 to 6: coloured bee n
  };
  // Each milestone sits between neighbours that bring nothing: 99 and 101 around 100, 499 and 501
  // around 500.
  const TCase cases[] = {{99, -1},  {100, 1}, {101, -1}, {150, 2},  {200, 3}, {250, 4},
                         {300, 5},  {350, 6}, {499, -1}, {500, 0},  {501, -1}};
  for (const TCase& c : cases) {
    TWorld w;
    w.makeCloud();
    // One short, so this plant is the one that reaches the count.
    w.g.foliageCount = c.count - 1;
    TRef<TDO> plant = TDO::New(w.g);
    plant->foliageMe(w.g, 0);
    ASSERT_EQ(w.g.foliageCount, c.count);
    // The cloud at 0 and the plant at 1, and when a milestone is reached, its bee at 2.
    const size_t expected = c.bee < 0 ? 2 : 3;
    ASSERT_EQ(w.g.TDO_list.size(), expected) << "count " << c.count;
    EXPECT_EQ(w.g.TDO_list.at(1), plant.get()) << "count " << c.count;
    if (c.bee < 0) continue;
    const TDO& b = *w.g.TDO_list.at(2);
    EXPECT_EQ(b.kind, KINDBEE) << "count " << c.count;
    EXPECT_EQ(b.image, c.bee == 0 ? w.g.bee2 : w.g.bee) << "count " << c.count;
    EXPECT_EQ(b.frame, c.bee) << "count " << c.count;
    EXPECT_EQ(b.followTDO, w.g.cloud) << "count " << c.count;
    EXPECT_EQ(b.following, 1) << "count " << c.count;
  }
}

TEST(Milestones, EachFiresOnceInOrderAsPlantsAreCounted) {
  TWorld w;
  w.makeCloud();
  // 700 plants pass every milestone; each bee has to follow, in the list, the plant that reached
  // its count.
  for (int i = 0; i < 700; ++i) TDO::New(w.g)->foliageMe(w.g, 0);
  // (plants before it, cell, queen) for every bee in the list.
  std::vector<std::tuple<int, int, bool>> bees;
  int plants = 0;
  // Index 0 is the cloud, made before the plants.
  for (size_t i = 1; i < w.g.TDO_list.size(); ++i) {
    const TDO& o = *w.g.TDO_list.at(i);
    if (o.kind == KINDFOLIAGE) ++plants;
    if (o.kind == KINDBEE) bees.emplace_back(plants, o.frame, o.image == w.g.bee2);
  }
  const std::vector<std::tuple<int, int, bool>> expected = {
      {100, 1, false}, {150, 2, false}, {200, 3, false}, {250, 4, false},
      {300, 5, false}, {350, 6, false}, {500, 0, true}};
  EXPECT_EQ(bees, expected);
}

TEST(Milestones, TheBeeIsPlacedBeforeThePlantTypeIsDrawn) {
  TWorld w(99);
  w.makeCloud();
  w.g.foliageCount = 99;
  TRandom r;
  r.seed(99);
  // The cloud's New and the plant's New use three real draws each; the bee's x, y and z come next,
  // and only after them the plant type's integer.
  for (int i = 0; i < 6; ++i) r.real(0, 1);  // the cloud and the plant's place
  const float x = static_cast<float>(r.real(-5000, 5000));
  const float y = static_cast<float>(r.real(10, 200));
  const float z = static_cast<float>(r.real(-5000, 5000));
  const int32_t type = r.integer(0, 10);
  TRef<TDO> plant = TDO::New(w.g);
  plant->foliageMe(w.g, 0);
  const TDO& b = *w.g.TDO_list.at(2);
  EXPECT_EQ(b.x, x);
  EXPECT_EQ(b.y, y);
  EXPECT_EQ(b.z, z);
  // The type draw decides the frames: 0 and 1 give 13, 2 and 3 give 9, 4 to 10 give 7.
  EXPECT_EQ(plant->maxFrame, type < 2 ? 13 : type < 4 ? 9 : 7) << "type draw " << type;
}

TEST(Compare, MinusOneWhenTheOtherIsAtLeastAsFarBackElseOne) {
  struct TCase {
    float z, otherZ;
    int32_t expected;
  };
  // Equal z gives -1 as well as a nearer other, so ties return -1 from either side.
  const TCase cases[] = {{1, 2, -1}, {2, 1, 1}, {3, 3, -1}, {-5, -5, -1}, {-4000, 10, -1},
                         {10, -4000, 1}};
  TWorld w;
  TDO& a = w.place(KIND_STILL, 0, 0, 0);
  TDO& b = w.place(KIND_STILL, 0, 0, 0);
  for (const TCase& c : cases) {
    a.z = c.z;
    b.z = c.otherZ;
    EXPECT_EQ(a.Compare(b), c.expected) << "z " << c.z << " other z " << c.otherZ;
  }
}

TEST(WorldStep, SortsByZAndKeepsTheOrderOfEqualZFrameAfterFrame) {
  TWorld w;
  // Drawn farthest first: z -30 (cells 1 and 4), then -20 (3), then -10 (0, 2 and 5), equal z in
  // the order made; three frames check the order holds on re-sorting.
  const float zs[] = {-10, -30, -10, -20, -30, -10};
  for (int i = 0; i < 6; ++i) w.place(KIND_STILL, 0, 0, zs[i]).frame = i;
  const std::vector<std::pair<std::string, int>> expected = {
      {BEE, 1}, {BEE, 4}, {BEE, 3}, {BEE, 0}, {BEE, 2}, {BEE, 5}};
  for (int frame = 1; frame <= 3; ++frame) {
    w.p.calls.clear();
    w.step();
    EXPECT_EQ(cellsDrawn(w.p), expected) << "frame " << frame << ": cell = order made";
  }
}

TEST(WorldStep, EmptyListStaysEmpty) {
  TWorld w;
  w.step();
  EXPECT_EQ(w.g.TDO_list.size(), 0u);
  // No object means no draw and no other platform call at all.
  EXPECT_TRUE(w.p.calls.empty());
}

TEST(WorldStep, ObjectMadeDuringTheWalkIsUpdatedAndDrawnOnTopThatFrame) {
  TWorld w;
  w.place(KIND_STILL, 0, 0, -3000).frame = 1;
  TDO& dropper = w.place(KINDBEE, 0, 150, -2000);  // a plain bee, cell 0
  w.place(KIND_STILL, 0, 0, -1000).frame = 3;
  // With one seed to drop, the bee makes one seed during its update.
  w.g.seedCount = 1;  // the bee drops a seed in its update

  w.step();
  ASSERT_EQ(w.g.TDO_list.size(), 4u);
  const TDO& seed = *w.g.TDO_list.at(3);
  ASSERT_EQ(seed.kind, KINDSEED);
  // The seed is made at the bee's depth; its yv of -0.98 shows one update already ran in this
  // walk.
  EXPECT_EQ(seed.z, dropper.z);
  EXPECT_EQ(seed.yv, -0.98f) << "the seed fell once in the frame it was made";
  // Farther than the last landmark, yet drawn after it.
  const std::vector<std::pair<std::string, int>> first = {
      {BEE, 1}, {BEE, 0}, {BEE, 3}, {SEED, 0}};
  EXPECT_EQ(cellsDrawn(w.p), first);

  w.p.calls.clear();
  w.step();
  const std::vector<std::pair<std::string, int>> second = {
      {BEE, 1}, {BEE, 0}, {SEED, 0}, {BEE, 3}};
  EXPECT_EQ(cellsDrawn(w.p), second) << "in depth order from the next frame";
}

TEST(WorldStep, ObjectMadeWhileTheLastIsHandledWaitsAFrame) {
  TWorld w;
  w.place(KIND_STILL, 0, 0, -3000).frame = 1;
  // The bee is the last object in the list, so the seed it drops is made while the last object is
  // handled.
  w.place(KINDBEE, 0, 150, -1000);
  w.g.seedCount = 1;

  w.step();
  ASSERT_EQ(w.g.TDO_list.size(), 3u) << "kept by the removal";
  const TDO& seed = *w.g.TDO_list.at(2);
  ASSERT_EQ(seed.kind, KINDSEED);
  EXPECT_EQ(seed.yv, 0.0f) << "not updated in the frame it was made";
  const std::vector<std::pair<std::string, int>> first = {{BEE, 1}, {BEE, 0}};
  EXPECT_EQ(cellsDrawn(w.p), first);

  w.p.calls.clear();
  w.step();
  // From the second frame the seed is updated once and drawn last, being the nearest to the front
  // of the depth order after the sort.
  EXPECT_EQ(seed.yv, -0.98f);
  const std::vector<std::pair<std::string, int>> second = {{BEE, 1}, {BEE, 0}, {SEED, 0}};
  EXPECT_EQ(cellsDrawn(w.p), second);
}

TEST(WorldStep, MarkedObjectIsDrawnThenDroppedAndLivesWhileReferenced) {
  TWorld w;
  TBlockPool& pool = TRef<TDO>::pool();
  TDO& holder = w.place(KIND_STILL, 0, 0, -500);
  const TDO* held = nullptr;
  {
    // Two seeds about to land: each marks itself in its update.
    TRef<TDO> a = TDO::New(w.g);
    a->seedMe(w.g);
    a->y = 0.5f;
    a->z = -1000;
    TRef<TDO> b = TDO::New(w.g);
    b->seedMe(w.g);
    b->y = 0.5f;
    b->z = -900;
    holder.followTDO = a;
    held = a.get();
  }
  const size_t live = pool.inUse();
  w.step();
  EXPECT_EQ(w.p.callsOf(TOp::DrawCell).at(0).image->name, SEED) << "still drawn when marked";
  EXPECT_EQ(w.p.callsOf(TOp::DrawCell).at(1).image->name, SEED) << "still drawn when marked";
  for (size_t i = 0; i < w.g.TDO_list.size(); ++i) {
    EXPECT_NE(w.g.TDO_list.at(i)->kind, KINDSEED) << "a marked seed stayed in the list";
  }
  // Landing made two plants; of the two seeds, only the one nothing else
  // names was freed.
  EXPECT_EQ(pool.inUse(), live + 2 - 1) << "objects live after the step, of " << live << " before";
  ASSERT_EQ(holder.followTDO.get(), held);
  // The holder's reference is now the only one, so the reset below frees the object.
  EXPECT_EQ(holder.followTDO.use_count(), 1);
  EXPECT_EQ(holder.followTDO->killMe, 1);
  holder.followTDO.reset();
  EXPECT_EQ(pool.inUse(), live + 2 - 2) << "freed when the last reference went";
}

TEST(WorldStep, UnknownKindIsDrawnButNotUpdated) {
  // Kinds with no update of their own: each is drawn once a frame, and its position, velocities
  // and timer stay as set over three frames.
  for (int32_t kind : {-1, 5, KIND_STILL, 1000}) {
    TWorld w;
    TDO& o = w.place(kind, 10, 20, -800);
    o.yv = 4;
    o.zv = 5;
    o.lifeTimer = 7;
    for (int frame = 0; frame < 3; ++frame) w.step();
    EXPECT_EQ(w.p.callsOf(TOp::DrawCell).size(), 3u) << "kind " << kind;
    EXPECT_EQ(o.x, 10.0f) << "kind " << kind;
    EXPECT_EQ(o.y, 20.0f) << "kind " << kind;
    EXPECT_EQ(o.z, -800.0f) << "kind " << kind;
    EXPECT_EQ(o.lifeTimer, 7) << "kind " << kind;
    EXPECT_EQ(w.g.TDO_list.size(), 1u) << "kind " << kind;
  }
}
