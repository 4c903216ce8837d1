// The object list: its adaptive sort against one stable sort of the whole
// list, on orders far from sorted and on ties between elements that keep
// their place and elements taken out of order; the walk, the removal, and
// the keys and flags that the list keeps from the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "object_list.h"
#include "random.h"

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

// The ids of objects 0 to n-1 after the list sorts them by `zs`: the first
// n - `made` were in the list, in id order, at the last sort and took their
// z in the walk since; the last `made` were appended after the walk, as
// planting makes objects. The list's order before the sort is id order.
std::vector<int> sortedIds(const std::vector<float>& zs, size_t made) {
  TList list;
  list.checking = true;
  const size_t old = zs.size() - made;
  for (size_t i = 0; i < old; ++i) list.append(item(0, static_cast<int>(i)));
  list.sort();
  list.walk([&](TItem& it) { it.z = zs[static_cast<size_t>(it.id)]; });
  for (size_t i = old; i < zs.size(); ++i) {
    list.append(item(zs[i], static_cast<int>(i)));
  }
  list.sort();
  return ids(list);
}

// Each case as made every way: all old, one new, half new, all new.
std::vector<size_t> madeCounts(size_t n) { return {0, std::min<size_t>(1, n), n / 2, n}; }

std::vector<int> stableSortedIds(const std::vector<float>& zs) {
  std::vector<int> ids(zs.size());
  std::iota(ids.begin(), ids.end(), 0);
  std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return zs[a] < zs[b]; });
  return ids;
}

std::string show(const std::vector<float>& zs) {
  std::string text;
  for (float z : zs) text += std::to_string(static_cast<int>(z)) + " ";
  return text;
}

}  // namespace

TEST(ObjectListSort, TiesBetweenKeptAndTakenElements) {
  // Each case has an element out of order whose z equals kept elements on
  // both sides of its old place.
  const std::vector<std::vector<float>> cases = {
      {1, 2, 2, 0, 2, 2, 3},  {2, 2, 5, 2, 2},       {2, 1, 2, 1, 2},
      {3, 3, 3, 1, 3, 3, 3},  {0, 5, 1, 5, 2, 5, 3}, {5, 0, 0, 0, 5, 0},
      {1, 1, 9, 1, 1, 0, 1},  {9, 1, 1, 1, 1, 1},    {1, 1, 1, 1, 1, 0},
      // and the plain shapes: empty, one, all equal, a far outlier each way,
      // reversed
      {}, {1}, {1, 1, 1, 1}, {1, 2, 3, 100, 4, 5, 6, 0, 7}, {9, 8, 7, 6, 5, 4, 3, 2, 1},
  };
  for (const auto& zs : cases) {
    for (size_t made : madeCounts(zs.size())) {
      EXPECT_EQ(sortedIds(zs, made), stableSortedIds(zs)) << "z: " << show(zs) << ", new: " << made;
    }
  }
}

TEST(ObjectListSort, FarFromSortedOrdersMatchOneStableSort) {
  TRandom r;
  r.seed(2024);
  for (int round = 0; round < 300; ++round) {
    const int n = r.integer(2, 2000);
    const int distinct = r.integer(1, n);  // few distinct values: many ties
    std::vector<float> zs;
    for (int i = 0; i < n; ++i) zs.push_back(static_cast<float>(r.integer(0, distinct)));
    switch (round % 4) {
      case 0: break;  // random order
      case 1: std::sort(zs.rbegin(), zs.rend()); break;  // descending
      case 2:  // sorted, then a run and scattered elements moved
        std::sort(zs.begin(), zs.end());
        for (int k = r.integer(1, n / 2 + 1); k > 0; --k) {
          zs[r.integer(0, n - 1)] = static_cast<float>(r.integer(-1, distinct + 1));
        }
        break;
      case 3:  // sorted, then a few moved a little, as bees move in a frame
        std::sort(zs.begin(), zs.end());
        for (int k = r.integer(1, 10); k > 0; --k) {
          float& z = zs[r.integer(0, n - 1)];
          z += static_cast<float>(r.integer(-3, 3));
        }
        break;
    }
    const size_t made = madeCounts(zs.size())[round % 4 == 3 ? 1 : (round / 4) % 4];
    ASSERT_EQ(sortedIds(zs, made), stableSortedIds(zs))
        << "round " << round << ", new: " << made << ", z: " << show(zs);
  }
}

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
