// Object list: the ordered list of shared objects that the world step sorts,
// walks and rebuilds every frame.
//
// Held as contiguous slots, each a counted reference (a plain pointer, so that
// slots move as bytes) together with what the list needs to order and drop
// its object: the object's sort key and whether it is leaving. The walk
// refreshes both right after it hands an object over, so the sort and the
// removal read only the list's own slots, one after another, and never the
// objects scattered across memory. That holds
// as long as an object's key and leaving flag change only before a walk
// first reaches it or while a walk hands it over (objects that move and drop
// only in their own update do that); `checking` verifies it at every sort
// and removal.
//
// Appending during a walk is safe; the walk hands elements over by index and
// learns whether another one follows at the moment it hands an element
// over, so elements appended while the last element is handled wait for the
// next walk. The sort is stable and adaptive: near-linear on the nearly
// sorted order that the previous frame leaves.
//
// `Order` says how elements are ordered and dropped:
//   Order::key(const T&)           the sort key, a small copyable value
//   Order::swaps(leftKey, rightKey) true when the right element goes first
//   Order::leaving(const T&)       true when removal drops the element
//   Order::hot(const T&)           optional: an address in the one cache line
//                                  that a walk's visit of most objects reads
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "object_pool.h"

template <typename T, typename Order>
class TObjectList {
 public:
  using Ref = TRef<T>;
  using Key = decltype(Order::key(std::declval<const T&>()));

  // Verify at every sort and removal that no object's key or leaving flag
  // changed behind the list's back; a change is a std::logic_error.
  bool checking = false;

  TObjectList() = default;
  TObjectList(TObjectList&& other) noexcept { *this = std::move(other); }
  TObjectList& operator=(TObjectList&& other) noexcept {
    if (this == &other) return *this;
    clear();
    slots_ = std::move(other.slots_);
    fresh_ = std::exchange(other.fresh_, 0);
    sorted_ = std::exchange(other.sorted_, 0);
    checking = other.checking;
    other.slots_.clear();
    return *this;
  }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  ~TObjectList() { clear(); }

  void append(Ref object) {
    slots_.push_back({object.get()});
    object.detach();  // the slot holds it now
  }
  size_t size() const { return slots_.size(); }
  T* at(size_t i) const { return slots_[i].object; }
  Ref ref(size_t i) const { return Ref(slots_[i].object); }
  void clear() {
    std::vector<TSlot> old;
    old.swap(slots_);
    fresh_ = sorted_ = 0;
    for (const TSlot& slot : old) Ref::adopt(slot.object);  // let go
  }
  // To be called after changing an object's key or leaving flag outside a
  // walk's visit: the next sort and removal read every object again.
  void objectsChanged() { fresh_ = 0; }

  // Forward walk. `visit(T&)` may append to this list. An entry that holds
  // no object is skipped.
  template <typename Visit>
  void walk(Visit&& visit) {
    if (slots_.empty()) return;
    leavingNoted_ = 0;
    size_t i = 0;
    for (;; ++i) {
      fetchAhead(i);
      T* object = slots_[i].object;  // stays valid: the list holds it
      const bool hasNext = i + 1 < slots_.size();
      if (object) visit(*object);
      note(slots_[i]);  // after the visit: it may have moved the slots
      if (!hasNext) break;
    }
    fresh_ = i + 1;
  }

  // Bytes of one element in the list itself.
  static constexpr size_t slotBytes() { return sizeof(TSlot); }

  // Stable ascending sort by Order::swaps on the keys.
  void sort();

  // Drops, keeping the order of the others, the elements that are leaving
  // and empty entries; an object that nothing else holds is destroyed.
  void removeLeaving();

 private:
  struct TSlot {
    T* object;  // counted: the list's own reference
    Key key{};
    bool leaving = true;
  };
  static_assert(std::is_trivially_copyable_v<Key>);

  // Objects fetched ahead of the one in hand: the line at Order::hot(object),
  // or the whole object where Order does not say.
  static constexpr size_t AHEAD = 24;
  static constexpr size_t LINE = 64;  // bytes of a cache line

  // Always inlined: as a call of its own it has no visible effect, and the
  // compiler drops it.
  [[gnu::always_inline]] void fetchAhead(size_t i) const {
    if (i + AHEAD >= slots_.size()) return;
    const T* object = slots_[i + AHEAD].object;
    if (!object) return;
    if constexpr (requires { Order::hot(*object); }) {
      __builtin_prefetch(Order::hot(*object), 1);
    } else {
      const char* bytes = reinterpret_cast<const char*>(object);
      for (size_t offset = 0; offset < sizeof(T); offset += LINE) {
        __builtin_prefetch(bytes + offset, 1);
      }
    }
  }

  // What the slot's object says now, stored only where it changed, so that
  // the slots of objects that stand still are not written back to memory.
  void note(TSlot& slot) {
    if (!slot.object) {
      leavingNoted_ += 1;  // an empty entry always leaves
      return;
    }
    const Key key = Order::key(*slot.object);
    if (std::memcmp(&key, &slot.key, sizeof(Key)) != 0) slot.key = key;
    const bool leaving = Order::leaving(*slot.object);
    if (leaving != slot.leaving) slot.leaving = leaving;
    leavingNoted_ += leaving;
  }
  // Slots from `from` on: what their objects say now.
  void noteFrom(size_t from) {
    for (size_t i = from; i < slots_.size(); ++i) note(slots_[i]);
  }
  void verify() const {
    for (size_t i = 0; i < fresh_; ++i) {
      const T* object = slots_[i].object;
      if (!object) continue;
      const Key key = Order::key(*object);
      if (std::memcmp(&key, &slots_[i].key, sizeof(Key)) != 0 ||
          Order::leaving(*object) != slots_[i].leaving) {
        throw std::logic_error("object list: the object at " + std::to_string(i) +
                               " changed its key or leaving flag outside a walk's visit");
      }
    }
  }

  // An element taken out of order by the sort, with the number of elements
  // that kept their place before it.
  struct TMoved {
    size_t keptBefore;
    TSlot slot;
  };
  // The taken elements, in order, into the `kept` elements at the front.
  void mergeMoved(size_t kept);

  std::vector<TSlot> slots_;
  std::vector<TMoved> moved_;  // sort scratch, kept between frames
  size_t fresh_ = 0;           // leading slots whose key and flag are current
  size_t sorted_ = 0;          // leading slots in order at the last sort
  size_t leavingNoted_ = 0;    // slots noted leaving since the walk began
};

template <typename T, typename Order>
void TObjectList<T, Order>::sort() {
  if (checking) verify();
  noteFrom(fresh_);
  const size_t n = slots_.size();
  fresh_ = n;
  auto swaps = [](const TSlot& left, const TSlot& right) {
    return Order::swaps(left.key, right.key);
  };

  // The part that was in order at the last sort is out of order only where
  // objects moved since, and they move little in a frame: each is slid back
  // to its place past the few it overtook. A part far from order would cost
  // too many steps that way; past a budget of about one step per element,
  // the whole list is sorted by the general way below.
  const size_t before = std::min(sorted_, n);
  sorted_ = n;
  size_t budget = before + 64;
  for (size_t i = 1; i < before && budget > 0; ++i) {
    if (!swaps(slots_[i - 1], slots_[i])) continue;
    TSlot taken = std::move(slots_[i]);
    size_t j = i;
    for (; j > 0 && budget > 0 && swaps(slots_[j - 1], taken); --j, --budget) {
      slots_[j] = std::move(slots_[j - 1]);
    }
    slots_[j] = std::move(taken);
  }
  const bool local = budget > 0;
  moved_.clear();
  if (local) {
    // Objects made since the last sort wait at the end: sorted among
    // themselves and merged in, the old ones first among equals.
    for (size_t i = before; i < n; ++i) moved_.push_back({before, std::move(slots_[i])});
    if (moved_.empty()) return;
    std::stable_sort(moved_.begin(), moved_.end(), [&](const TMoved& a, const TMoved& b) {
      return swaps(b.slot, a.slot);
    });
    mergeMoved(before);
    return;
  }

  // The general way. One pass splits the list into an ordered subsequence
  // that keeps its relative place, packed to the front, and the elements out
  // of order, taken out. The result is the stable merge of the two, ties
  // going to the element that came first; that is exactly one stable sort of
  // the whole list.
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool belowKept = kept > 0 && swaps(slots_[kept - 1], slots_[i]);
    const bool aboveNext = i + 1 < n && swaps(slots_[i], slots_[i + 1]);
    if (belowKept || aboveNext) {
      moved_.push_back({kept, std::move(slots_[i])});
    } else {
      if (kept != i) slots_[kept] = std::move(slots_[i]);
      ++kept;
    }
  }
  if (moved_.empty()) return;
  std::stable_sort(moved_.begin(), moved_.end(), [&](const TMoved& a, const TMoved& b) {
    return swaps(b.slot, a.slot);
  });
  mergeMoved(kept);
}

template <typename T, typename Order>
void TObjectList<T, Order>::mergeMoved(size_t kept) {
  auto swaps = [](const TSlot& left, const TSlot& right) {
    return Order::swaps(left.key, right.key);
  };
  // Merge from the back: each taken element, greatest first, goes in after
  // the kept elements that come before it; the kept run behind it moves up
  // as one block. The kept elements that follow a taken one form a suffix
  // of the kept run, found by galloping back from its end and a binary
  // search, so a few taken elements cost a few comparisons each.
  auto keptAfter = [&](size_t p, const TMoved& m) {
    const TSlot& k = slots_[p];
    return p < m.keptBefore ? swaps(k, m.slot) : !swaps(m.slot, k);
  };
  size_t end = slots_.size();  // slots_[end, size) hold their final elements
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
    std::move_backward(slots_.begin() + static_cast<ptrdiff_t>(lo),
                       slots_.begin() + static_cast<ptrdiff_t>(kept),
                       slots_.begin() + static_cast<ptrdiff_t>(end));
    end -= kept - lo;
    kept = lo;
    slots_[--end] = std::move(moved_[j].slot);
  }
  moved_.clear();
}

template <typename T, typename Order>
void TObjectList<T, Order>::removeLeaving() {
  if (checking) verify();
  noteFrom(fresh_);
  // Nothing noted leaving since the walk began, and every slot noted since:
  // nothing to drop, and nothing to move.
  if (leavingNoted_ == 0) return;
  leavingNoted_ = 0;
  size_t out = 0, freshOut = 0, sortedOut = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].leaving) {
      Ref::adopt(slots_[i].object);  // let go; destroyed if nothing else holds it
      continue;
    }
    if (out != i) slots_[out] = slots_[i];
    ++out;
    if (i < fresh_) freshOut = out;
    if (i < sorted_) sortedOut = out;
  }
  slots_.resize(out);
  // Slots past the old fresh ones were noted just now, and stay current
  // until their objects are next handed over or made; only the old ones'
  // survivors are sure to be.
  fresh_ = freshOut;
  sorted_ = sortedOut;
}
