// Storage for the many small objects of a large world.
//
// Blocks of one size are carved in order from large slabs, each block
// starting on a cache line: an object that fits in two lines touches exactly
// two, and no allocator header sits between neighbours. Slabs ask for huge
// pages, so that a walk across a large world misses the address cache rarely.
// Freed blocks are reused, latest first. Slabs are kept for the life of the
// process: a meadow does not shrink much, and what it gave back is reused.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

class TBlockPool {
 public:
  explicit TBlockPool(size_t blockBytes);
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  void* take();
  void give(void* block) noexcept;

  // Bytes of every slab of every pool, all held memory included.
  static size_t slabBytes();

 private:
  struct TFree {
    TFree* next;
  };
  void addSlab();

  const size_t blockBytes_;
  std::mutex mutex_;
  TFree* free_ = nullptr;   // blocks given back
  char* carve_ = nullptr;   // the next block never handed out
  char* slabEnd_ = nullptr;
};

// A stateless allocator that serves single objects from one pool per object
// size (arrays come from the general heap), for std::allocate_shared: the
// object and its reference counts share one block.
template <typename U>
struct TPoolAllocator {
  using value_type = U;
  TPoolAllocator() = default;
  template <typename V>
  TPoolAllocator(const TPoolAllocator<V>&) {}

  U* allocate(size_t n) {
    if (n != 1) return std::allocator<U>().allocate(n);
    return static_cast<U*>(pool().take());
  }
  void deallocate(U* p, size_t n) noexcept {
    if (n != 1) return std::allocator<U>().deallocate(p, n);
    pool().give(p);
  }
  template <typename V>
  bool operator==(const TPoolAllocator<V>&) const { return true; }

 private:
  static constexpr size_t LINE = 64;
  static_assert(alignof(U) <= LINE);
  // Never destroyed: objects may be released during the program's exit.
  static TBlockPool& pool() {
    static TBlockPool* const p = new TBlockPool((sizeof(U) + LINE - 1) / LINE * LINE);
    return *p;
  }
};

// make_shared, with the object and its counts in one pooled block.
template <typename T>
std::shared_ptr<T> makePooled() {
  return std::allocate_shared<T>(TPoolAllocator<T>());
}
