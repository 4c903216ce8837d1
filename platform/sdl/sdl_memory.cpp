// Memory the real platform cannot do without.
#include "sdl_memory.h"

#include <algorithm>
#include <thread>

#include "platform.h"

#if defined(__unix__)
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

// What opening the display and decoding ahead add to the address space, as
// measured with Mesa's software driver (llvmpipe) on eight cores, less the
// threads it starts for each core: its libraries and code generator, the
// window's pictures, the decoded sounds, the threads of the sound and of the
// decoders; with a tenth to spare. For each core, up to 32, llvmpipe starts a
// drawing thread and a compute thread, each with a stack of the default size;
// where a drawing thread cannot start, it waits for it for ever.
constexpr size_t DISPLAY_BYTES = size_t{288} << 20;
constexpr size_t DRIVER_THREADS_PER_CORE = 2;
constexpr size_t DRIVER_CORES = 32;

size_t threadStackBytes() {
#if defined(__GLIBC__)
  pthread_attr_t attr;
  size_t bytes = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &bytes);
    pthread_attr_destroy(&attr);
  }
  if (bytes > 0) return bytes;
#endif
  return size_t{8} << 20;
}

}  // namespace
#endif

std::string notEnoughMemory(const std::string& what) {
  std::string text = what.empty() ? "not enough memory" : "not enough memory to " + what;
#if defined(__unix__)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    text += " (the address space is limited to " + std::to_string(limit.rlim_cur >> 20) + " MB)";
  }
#endif
  return text;
}

void requireRoomForDisplay() {
#if defined(__unix__)
  const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, DRIVER_CORES);
  const size_t bytes = DISPLAY_BYTES + cores * DRIVER_THREADS_PER_CORE * threadStackBytes();
  // Address space reserved, never touched and given back at once: the
  // question a limit on it answers exactly.
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) throw TPlatformError(notEnoughMemory(""));
  munmap(room, bytes);
#endif
}
