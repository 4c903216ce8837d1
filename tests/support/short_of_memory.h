// A process short of memory, as under `ulimit -v`. The limits are for the
// child of a death test, where what runs after them cannot take the test
// down with it; UNDER_ASAN says where such tests tell nothing.
#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

// AddressSanitizer reserves its shadow memory up front and stops the program
// when an allocation fails, so a limit on the address space tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ASAN = true;
#elif defined(__has_feature)
constexpr bool UNDER_ASAN = __has_feature(address_sanitizer);
#else
constexpr bool UNDER_ASAN = false;
#endif

// Lets the address space grow by no more than `room` bytes beyond what it
// holds now.
inline void limitAddressSpace(size_t room) {
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + room;
  setrlimit(RLIMIT_AS, &limit);
}

// From now on no new thread can start (its stack is larger than the room
// left), while 64 MB are still there for everything else.
inline void noThreadCanStart() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{256} << 20);
  pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
  limitAddressSpace(size_t{64} << 20);
}
