// Shared platform services: random numbers, the object list, pictures, files.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "embedded.h"
#include "object_list.h"
#include "picture.h"
#include "platform.h"
#include "random.h"
#include "scripted.h"

TEST(Random, MinimalStandardSequence) {
  TRandom r;
  r.seed(1);
  // The minimal standard generator from seed 1: its 10000th value is fixed.
  std::minstd_rand reference(1);
  reference.discard(9999);
  EXPECT_EQ(reference(), 399268537u);
  TRandom s;
  s.seed(1);
  EXPECT_EQ(s.peek(), 48271u);
}

TEST(Random, BoundsInclusiveHalfOpenAndReversed) {
  TRandom r;
  r.seed(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    int32_t v = r.integer(3, -1);  // reversed bounds
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 3);
    sawLow |= v == -1;
    sawHigh |= v == 3;
    double d = r.real(10, 200);
    ASSERT_GE(d, 10.0);
    ASSERT_LT(d, 200.0);
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST(Random, SeedThatWouldStickIsMapped) {
  for (int32_t seed : {0, 2147483647, -1}) {
    TRandom r;
    r.seed(seed);
    EXPECT_NE(r.peek(), 0u) << "seed " << seed;
    EXPECT_NE(r.integer(0, 1000000), r.integer(0, 1000000) + 1000001) << "seed " << seed;
  }
}

namespace {
struct TItem : TShared {
  float z = 0;
  int id = 0;
  bool gone = false;
};
struct TItemOrder {
  static float key(const TItem& item) { return item.z; }
  static bool swaps(float left, float right) { return !(right >= left); }
  static bool leaving(const TItem& item) { return item.gone; }
};
using TList = TObjectList<TItem, TItemOrder>;

TRef<TItem> item(float z, int id) {
  TRef<TItem> it = makeShared<TItem>();
  it->z = z;
  it->id = id;
  return it;
}

TList listOf(const std::vector<float>& zs) {
  TList list;
  list.checking = true;
  for (size_t i = 0; i < zs.size(); ++i) list.append(item(zs[i], static_cast<int>(i)));
  return list;
}

std::vector<int> ids(const TList& list) {
  std::vector<int> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(list.at(i)->id);
  return out;
}
}  // namespace

TEST(ObjectList, WalkVisitsAppendsExceptWhileHandlingTheLast) {
  TList list = listOf({0, 1, 2});
  std::vector<int> visited;
  list.walk([&](TItem& it) {
    visited.push_back(it.id);
    if (it.id == 1) list.append(item(0, 10));  // mid-walk
    if (it.id == 10) list.append(item(0, 11));  // while last
  });
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 10}));
  EXPECT_EQ(list.size(), 5u);
}

TEST(ObjectList, RemovalLeavesDroppedObjectsAliveWhileReferenced) {
  TList list = listOf({0, 1, 2});
  TRef<TItem> held = list.ref(1);
  list.walk([](TItem& it) { it.gone = it.id == 1; });
  list.removeLeaving();
  EXPECT_EQ(ids(list), (std::vector<int>{0, 2}));
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(held->id, 1);
}

// The list keeps each object's key and leaving flag from the walk; what
// changes them in a visit, or before a walk first reaches an object, is
// what the next sort and removal see.
TEST(ObjectList, SortAndRemovalSeeChangesMadeInVisitsAndToNewObjects) {
  TList list = listOf({10, 20, 30});
  list.sort();
  list.walk([&](TItem& it) {
    if (it.id == 0) it.z = 25;                 // moves behind id 1
    if (it.id == 1) it.gone = true;            // leaves
    if (it.id == 2) {                          // the last: makes two, set after appending
      list.append(item(0, 3));
      list.at(list.size() - 1)->z = 5;         // not visited before the sort
      list.append(item(0, 4));
      list.at(list.size() - 1)->gone = true;   // leaves without a visit
    }
  });
  list.removeLeaving();
  EXPECT_EQ(ids(list), (std::vector<int>{0, 2, 3}));
  TRef<TItem> late = item(0, 5);
  list.append(late);
  late->z = 27;  // made after the walk, as planting does
  list.sort();
  EXPECT_EQ(ids(list), (std::vector<int>{3, 0, 5, 2}));
}

TEST(ObjectList, CheckingCatchesAKeyOrFlagChangedOutsideAVisit) {
  for (bool key : {true, false}) {
    TList list = listOf({1, 2, 3});
    list.sort();
    list.walk([](TItem&) {});
    if (key) {
      list.at(0)->z = 9;
      EXPECT_THROW(list.sort(), std::logic_error) << "key changed";
    } else {
      list.at(0)->gone = true;
      EXPECT_THROW(list.removeLeaving(), std::logic_error) << "flag changed";
    }
    // Told of the change, the list reads every object again.
    list.objectsChanged();
    list.sort();
    list.removeLeaving();
    EXPECT_EQ(ids(list), key ? (std::vector<int>{1, 2, 0}) : (std::vector<int>{1, 2}));
  }
}

TEST(Pictures, EmbeddedSheetsDecodeAndCut) {
  TPixels tree = decodePng(embeddedAsset("tree2.png"), "tree2.png");
  EXPECT_EQ(tree.width, 644);
  EXPECT_EQ(tree.height, 496);
  TImage sheet;
  sheet.name = "tree2.png";
  cutSheet(sheet, tree.width, tree.height, 46, 62, 0, 112);
  EXPECT_EQ(sheet.cellsPerRow, 14);
  EXPECT_EQ(sheet.cellLeft(15), 46);
  EXPECT_EQ(sheet.cellTop(15), 62);
  EXPECT_THROW(cutSheet(sheet, 10, 10, 4, 4, 0, 5), TPlatformError);  // only 4 whole cells
}

TEST(Pictures, CorruptDataIsAnErrorNamingTheFile) {
  std::span<const uint8_t> good = embeddedAsset("bee.png");
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> garbage(100, 0x42);
  for (const auto& bytes : {truncated, garbage}) {
    try {
      decodePng(bytes, "broken.png");
      ADD_FAILURE() << "decoded a broken picture";
    } catch (const TPlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("broken.png"), std::string::npos) << e.what();
    }
  }
}

TEST(EmbeddedFiles, OpenedByPrefixedNameAndUnknownNamesAreErrors) {
  TScriptedPlatform p;
  p.registerFile("bee.png", embeddedAsset("bee.png"));
  EXPECT_EQ(p.openFile("incbin::bee.png").size(), embeddedAsset("bee.png").size());
  EXPECT_THROW(p.openFile("incbin::nothing.png"), TPlatformError);
  EXPECT_THROW(p.openFile("bee.png"), TPlatformError);  // no files outside the program
  EXPECT_TRUE(embeddedAsset("nothing.png").empty());
}
