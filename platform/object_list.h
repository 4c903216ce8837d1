// Object list: the ordered list of shared objects that the world step sorts,
// walks and rebuilds every frame.
//
// Held as contiguous shared references. Appending during a walk is safe; the
// walk hands elements over by index and learns whether another one follows at
// the moment it hands an element over, so elements appended while the last
// element is handled wait for the next walk. The sort is stable and adaptive:
// near-linear on the nearly sorted order that the previous frame leaves.
#pragma once

#include <algorithm>
#include <cstddef>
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
  void reserve(size_t n) { items_.reserve(n); }

  // Forward walk. `visit(T&, index)` may append to this list. An entry that
  // holds no object is skipped.
  template <typename Visit>
  void walk(Visit&& visit) {
    if (items_.empty()) return;
    for (size_t i = 0;; ++i) {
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
      if (items_[i] && keep(*items_[i])) {
        if (out != i) items_[out] = std::move(items_[i]);
        ++out;
      }
    }
    items_.resize(out);
  }

 private:
  using Entry = std::pair<size_t, Ref>;  // original index, object
  std::vector<Ref> items_;
  std::vector<Entry> kept_;   // sort scratch, kept between frames
  std::vector<Entry> moved_;
};

template <typename T>
template <typename Compare>
void TObjectList<T>::sort(Compare&& compare) {
  const size_t n = items_.size();
  if (n < 2) return;
  // right goes before left (left earlier in the list) only when this holds.
  auto swaps = [&](const Ref& left, const Ref& right) { return compare(*left, *right) > 0; };

  size_t firstBreak = 1;
  while (firstBreak < n && !swaps(items_[firstBreak - 1], items_[firstBreak])) ++firstBreak;
  if (firstBreak == n) return;  // already in order: the common case

  // Split the list into an ordered subsequence that keeps its place and the
  // few elements out of order (objects made or moved since the last sort).
  // Both parts keep their original relative order and remember their index,
  // so a stable merge of the two, with ties going to the earlier index, is
  // exactly the result of one stable sort of the whole list.
  kept_.clear();
  moved_.clear();
  for (size_t i = 0; i < n; ++i) {
    Ref& item = items_[i];
    const bool belowKept = !kept_.empty() && swaps(kept_.back().second, item);
    const bool aboveNext = i + 1 < n && swaps(item, items_[i + 1]);
    auto& part = (belowKept || aboveNext) ? moved_ : kept_;
    part.emplace_back(i, std::move(item));
  }
  std::stable_sort(moved_.begin(), moved_.end(),
                   [&](const Entry& a, const Entry& b) { return swaps(b.second, a.second); });

  size_t k = 0, m = 0, out = 0;
  while (k < kept_.size() && m < moved_.size()) {
    const Entry& a = kept_[k];
    const Entry& b = moved_[m];
    const bool movedFirst = a.first < b.first ? swaps(a.second, b.second)
                                              : !swaps(b.second, a.second);
    items_[out++] = std::move(movedFirst ? moved_[m++].second : kept_[k++].second);
  }
  while (k < kept_.size()) items_[out++] = std::move(kept_[k++].second);
  while (m < moved_.size()) items_[out++] = std::move(moved_[m++].second);
}
