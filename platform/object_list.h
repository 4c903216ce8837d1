// Object list: the ordered list of shared objects that the world step sorts,
// walks and rebuilds every frame.
//
// Held as contiguous shared references. Appending during a walk is safe; the
// walk hands elements over by index and learns whether another one follows at
// the moment it hands an element over, so elements appended while the last
// element is handled wait for the next walk. The sort is stable and adaptive:
// near-linear on the nearly sorted order that the previous frame leaves.
//
// The objects themselves lie wherever they were allocated, in no order the
// list knows of; every pass therefore fetches the objects a few places ahead
// of the one in hand, so that a large world is walked at the speed of memory
// rather than one cache miss at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class TObjectList {
 public:
  using Ref = std::shared_ptr<T>;

  void append(Ref object) { items_.push_back(std::move(object)); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* at(size_t i) const { return items_[i].get(); }
  const Ref& ref(size_t i) const { return items_[i]; }
  void clear() { items_.clear(); }
  // The list's reference to `object`, searched from the end: an object just
  // appended is found at once. Empty when the list does not hold it.
  Ref refTo(const T* object) const {
    for (size_t i = items_.size(); i-- > 0;) {
      if (items_[i].get() == object) return items_[i];
    }
    return {};
  }
  void reserve(size_t n) { items_.reserve(n); }

  // Forward walk. `visit(T&, index)` may append to this list. An entry that
  // holds no object is skipped.
  template <typename Visit>
  void walk(Visit&& visit) {
    if (items_.empty()) return;
    for (size_t i = 0;; ++i) {
      fetchAhead(i, WALK_AHEAD);
      T* object = items_[i].get();  // stays valid: the list owns it
      const bool hasNext = i + 1 < items_.size();
      if (object) visit(*object, i);
      if (!hasNext) break;
    }
  }

  // Stable ascending sort: `compare(left, right)` returns an int, and the
  // right element is put first only when it is positive.
  template <typename Compare>
  void sort(Compare&& compare);

  // Keeps, in order, the objects for which keep(T&) holds; drops the others
  // and empty entries. Survivors are moved, not copied.
  template <typename Keep>
  void keepIf(Keep&& keep) {
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      fetchAhead(i, SCAN_AHEAD);
      if (items_[i] && keep(*items_[i])) {
        if (out != i) items_[out] = std::move(items_[i]);
        ++out;
      }
    }
    items_.resize(out);
  }

 private:
  // Objects fetched ahead of the one in hand: a few for the walk, where each
  // object takes a while; many for the sort and the removal, which spend a
  // few instructions on each.
  static constexpr size_t WALK_AHEAD = 16;
  static constexpr size_t SCAN_AHEAD = 64;
  static constexpr size_t LINE = 64;  // bytes of a cache line

  // Always inlined: as a call of its own it has no visible effect, and the
  // compiler drops it.
  [[gnu::always_inline]] void fetchAhead(size_t i, size_t ahead,
                                         size_t bytes = sizeof(T)) const {
    if (i + ahead >= items_.size()) return;
    const char* object = reinterpret_cast<const char*>(items_[i + ahead].get());
    if (!object) return;
    for (size_t offset = 0; offset < bytes; offset += LINE) {
      __builtin_prefetch(object + offset);
    }
  }

  // An element taken out of order by the sort, with the number of elements
  // that kept their place before it.
  struct TMoved {
    size_t keptBefore;
    Ref object;
  };
  std::vector<Ref> items_;
  std::vector<TMoved> moved_;  // sort scratch, kept between frames
};

template <typename T>
template <typename Compare>
void TObjectList<T>::sort(Compare&& compare) {
  const size_t n = items_.size();
  if (n < 2) return;
  // right goes before left (left earlier in the list) only when this holds.
  auto swaps = [&](const T& left, const T& right) { return compare(left, right) > 0; };

  // One pass splits the list into an ordered subsequence that keeps its
  // relative place, packed to the front, and the few elements out of order
  // (objects made or moved since the last sort), taken out. The result is
  // the stable merge of the two, ties going to the element that came first;
  // that is exactly one stable sort of the whole list.
  moved_.clear();
  size_t kept = 0;
  const T* lastKept = nullptr;
  for (size_t i = 0; i < n; ++i) {
    fetchAhead(i, SCAN_AHEAD, LINE);
    const T& item = *items_[i];
    const bool belowKept = lastKept && swaps(*lastKept, item);
    const bool aboveNext = i + 1 < n && swaps(item, *items_[i + 1]);
    if (belowKept || aboveNext) {
      moved_.push_back({kept, std::move(items_[i])});
    } else {
      lastKept = &item;
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
  }
  if (moved_.empty()) return;  // already in order: the common case
  std::stable_sort(moved_.begin(), moved_.end(), [&](const TMoved& a, const TMoved& b) {
    return swaps(*b.object, *a.object);
  });

  // Merge from the back: each taken element, greatest first, goes in after
  // the kept elements that come before it; the kept run behind it moves up
  // as one block. The kept elements that follow a taken one form a suffix
  // of the kept run, found by galloping back from its end and a binary
  // search, so a few taken elements cost a few comparisons each.
  auto keptAfter = [&](size_t p, const TMoved& m) {
    const T& k = *items_[p];
    return p < m.keptBefore ? swaps(k, *m.object) : !swaps(*m.object, k);
  };
  size_t end = n;  // items_[end, n) hold their final elements
  for (size_t j = moved_.size(); j-- > 0;) {
    const TMoved& m = moved_[j];
    size_t lo = 0, hi = kept, step = 1;
    while (step <= hi && keptAfter(hi - step, m)) {
      hi -= step;
      step *= 2;
    }
    if (step <= hi) lo = hi - step + 1;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (keptAfter(mid, m)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    std::move_backward(items_.begin() + static_cast<ptrdiff_t>(lo),
                       items_.begin() + static_cast<ptrdiff_t>(kept),
                       items_.begin() + static_cast<ptrdiff_t>(end));
    end -= kept - lo;
    kept = lo;
    items_[--end] = std::move(moved_[j].object);
  }
  moved_.clear();
}
