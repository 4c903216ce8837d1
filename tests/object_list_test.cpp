// The object list's adaptive sort against one stable sort of the whole list,
// on orders far from sorted and on ties between elements that keep their
// place and elements taken out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "object_list.h"
#include "random.h"

namespace {

struct TKeyed : TShared {
  float z = 0;
  int id = 0;
};
TRef<TKeyed> keyed(float z, int id) {
  TRef<TKeyed> k = makeShared<TKeyed>();
  k->z = z;
  k->id = id;
  return k;
}
struct TKeyedOrder {
  static float key(const TKeyed& k) { return k.z; }
  static bool swaps(float left, float right) { return !(right >= left); }
  static bool leaving(const TKeyed&) { return false; }
};

// The ids of objects 0 to n-1 after the list sorts them by `zs`: the first
// n - `made` were in the list, in id order, at the last sort and took their
// z in the walk since; the last `made` were appended after the walk, as
// planting makes objects. The list's order before the sort is id order.
std::vector<int> sortedIds(const std::vector<float>& zs, size_t made) {
  TObjectList<TKeyed, TKeyedOrder> list;
  list.checking = true;
  const size_t old = zs.size() - made;
  for (size_t i = 0; i < old; ++i) list.append(keyed(0, static_cast<int>(i)));
  list.sort();
  list.walk([&](TKeyed& k) { k.z = zs[static_cast<size_t>(k.id)]; });
  for (size_t i = old; i < zs.size(); ++i) {
    list.append(keyed(zs[i], static_cast<int>(i)));
  }
  list.sort();
  std::vector<int> ids;
  for (size_t i = 0; i < list.size(); ++i) ids.push_back(list.at(i)->id);
  return ids;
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

