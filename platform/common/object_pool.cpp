/*
 * Hands out equal blocks carved in order from 2 MiB slabs mapped from the system, and keeps
 * given-back blocks on a list threaded through their own first bytes, all under one mutex per
 * pool. Under AddressSanitizer, every block not handed out stays poisoned.
 */
#include "object_pool.h"

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t SLAB_BYTES = size_t{2} << 20;  // one huge page
std::atomic<size_t> allSlabBytes{0};

// A fresh slab, aligned to its own size so that it can be one huge page.
char* mapSlab() {
#ifdef _WIN32
  void* slab = VirtualAlloc(nullptr, SLAB_BYTES, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!slab) throw std::bad_alloc();
  return static_cast<char*>(slab);
#else
  // Twice the size, then the unaligned head and the tail are given back.
  void* area = mmap(nullptr, 2 * SLAB_BYTES, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(area);
  // Mapping twice the size guarantees an aligned slab inside: start 0x100000 rounds up to
  // 0x200000, so 1 MiB of head and 1 MiB of tail are unmapped.
  const uintptr_t aligned = (start + SLAB_BYTES - 1) & ~(SLAB_BYTES - 1);
  if (aligned > start) munmap(area, aligned - start);
  const uintptr_t tail = aligned + SLAB_BYTES;
  const uintptr_t end = start + 2 * SLAB_BYTES;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  char* slab = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(slab, SLAB_BYTES, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
  return slab;
#endif
}

}  // namespace

TBlockPool::TBlockPool(size_t blockBytes)
    : blockBytes_(blockBytes < sizeof(TFree) ? sizeof(TFree) : blockBytes) {}

size_t TBlockPool::slabBytes() { return allSlabBytes.load(std::memory_order_relaxed); }

void TBlockPool::addSlab() {
  char* slab = mapSlab();
  POOL_POISON(slab, SLAB_BYTES);
  allSlabBytes.fetch_add(SLAB_BYTES, std::memory_order_relaxed);
  carve_ = slab;
  // Rounded down to whole blocks: 192-byte blocks give 10922 of them and 128 spare bytes, so
  // carve_ lands exactly on slabEnd_.
  slabEnd_ = slab + SLAB_BYTES / blockBytes_ * blockBytes_;
}

size_t TBlockPool::inUse() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

void* TBlockPool::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  void* block;
  if (free_) {
    // The link is inside the poisoned block, so it is unpoisoned before free_->next is read.
    POOL_UNPOISON(free_, blockBytes_);
    block = free_;
    free_ = free_->next;
  } else {
    // Also true before the first slab, when both are null.
    if (carve_ == slabEnd_) addSlab();
    block = carve_;
    carve_ += blockBytes_;
    POOL_UNPOISON(block, blockBytes_);
  }
  inUse_ += 1;
  return block;
}

void TBlockPool::give(void* block) noexcept {
  if (!block) return;
  std::lock_guard<std::mutex> lock(mutex_);
  inUse_ -= 1;
  auto* node = static_cast<TFree*>(block);
  // Pushed on the head, so the latest block given back is reused first; poisoned only after the
  // link is written.
  node->next = free_;
  free_ = node;
  POOL_POISON(block, blockBytes_);
}
