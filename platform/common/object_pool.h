// Storage for the many small objects of a large world, and the shared
// references that hold them.
//
// Blocks of one size are carved in order from large slabs, each block
// starting on a cache line: an object that fits in two lines touches exactly
// two, and no allocator header sits between neighbours. Slabs ask for huge
// pages, so that a walk across a large world misses the address cache rarely.
// Freed blocks are reused, latest first. Slabs are kept for the life of the
// process: a meadow does not shrink much, and what it gave back is reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

class TBlockPool {
 public:
  explicit TBlockPool(size_t blockBytes);
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  void* take();
  void give(void* block) noexcept;
  // Blocks taken and not given back.
  size_t inUse();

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
  size_t inUse_ = 0;
};

// Objects that count the references to them themselves, so that a reference
// is one pointer and a list of them can be moved as plain bytes. Made in a
// pool of line-aligned blocks, one pool per object size; the last reference
// to go destroys the object and gives its block back. Counting is not
// atomic: the references to an object are held and let go by one thread.
class TShared {
 public:
  TShared(const TShared&) = delete;
  TShared& operator=(const TShared&) = delete;

 protected:
  TShared() = default;
  ~TShared() = default;

 private:
  template <typename>
  friend class TRef;
  uint32_t refs_ = 0;
};

// A shared reference to a T, derived from TShared; or empty.
template <typename T>
class TRef {
 public:
  TRef() = default;
  TRef(std::nullptr_t) {}
  // A further reference to an object that something already holds.
  explicit TRef(T* object) : p_(object) { hold(p_); }
  TRef(const TRef& other) : p_(other.p_) { hold(p_); }
  TRef(TRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  TRef& operator=(TRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~TRef() { letGo(p_); }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  long use_count() const { return p_ ? static_cast<const TShared*>(p_)->refs_ : 0; }
  void reset() { *this = TRef(); }
  friend bool operator==(const TRef& a, const TRef& b) { return a.p_ == b.p_; }

  // For a container that keeps its references as plain pointers: the
  // pointer, still counted, with this reference emptied; and back.
  T* detach() {
    T* object = p_;
    p_ = nullptr;
    return object;
  }
  static TRef adopt(T* counted) {
    TRef r;
    r.p_ = counted;
    return r;
  }

  // The pool that objects of this type are made in.
  static TBlockPool& pool() {
    static_assert(alignof(T) <= LINE);
    // Never destroyed: objects may be let go during the program's exit.
    static TBlockPool* const p = new TBlockPool((sizeof(T) + LINE - 1) / LINE * LINE);
    return *p;
  }

 private:
  static constexpr size_t LINE = 64;
  static void hold(T* object) {
    if (object) static_cast<TShared*>(object)->refs_ += 1;
  }
  static void letGo(T* object) {
    if (!object || --static_cast<TShared*>(object)->refs_ != 0) return;
    object->~T();
    pool().give(object);
  }
  T* p_ = nullptr;
};

// A new T, value-initialised, in its pool; the one reference to it.
template <typename T>
TRef<T> makeShared() {
  void* block = TRef<T>::pool().take();
  T* object;
  try {
    object = new (block) T();
  } catch (...) {
    TRef<T>::pool().give(block);
    throw;
  }
  return TRef<T>(object);
}
