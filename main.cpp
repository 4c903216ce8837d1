// The program's entry point, above the game and the platform it joins:
// brings the real platform up, runs the game on it, brings it down; or says
// on one line why it could not.
//
// Built twice: `petalhum`, the program as shipped, and `petalhum_traced`
// (PETALHUM_TRACED) for the start-up and pacing benchmarks, which also writes
// the platform's frame trace to the file PETALHUM_TRACE_FRAMES names.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "game.h"
#include "sdl_memory.h"
#include "sdl_platform.h"

#ifdef PETALHUM_TRACED
#include <optional>

#include "sdl_trace_file.h"
#endif

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Start-up fills tens of MB of fresh memory (the OpenGL driver's shader
// compiler and textures above all), and where page faults are dear (a virtual
// machine) a fault for each 4 KB page costs more than the work itself. So the
// heap gets room for that much at once, on large pages where the kernel gives
// them to those who ask, and large blocks come from it too rather than from
// mappings of their own.
void preferLargePages() {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr size_t ROOM = size_t{64} << 20, LARGE_PAGE = size_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(ROOM));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(ROOM));
  mallopt(M_TOP_PAD, static_cast<int>(ROOM));
  void* block = std::malloc(LARGE_PAGE);  // grows the heap by ROOM more than that
  const auto start = reinterpret_cast<uintptr_t>(block);
  std::free(block);
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  // Only when the heap really is the brk area the block came from.
  if (start == 0 || end <= start || end - start > ROOM + 2 * LARGE_PAGE) return;
  const uintptr_t from = (start + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  const uintptr_t to = end / LARGE_PAGE * LARGE_PAGE;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// glibc gives each thread that allocates a heap arena of its own, 64 MB of
// address space each, up to eight per core: with the sound decoders and the
// OpenGL driver's threads that came to over a gigabyte for a game that holds
// a few tens of MB, and under a limit on the address space those threads then
// failed. One heap serves them all: the threads that allocate do it at
// start-up, not in the frame.
void boundHeapArenas() {
#if defined(__linux__) && defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

// The message on one line, whatever the driver put in it.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

int main(int, char**) {
  boundHeapArenas();
  preferLargePages();
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and kill work as usual
  int status = 0;
  std::string failure;
  try {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
      throw TPlatformError(std::string("cannot start SDL: ") + SDL_GetError());
    }
    TSdlOptions options;
#ifdef PETALHUM_TRACED
    std::optional<TFrameTraceFile> trace;
    if (const char* path = std::getenv("PETALHUM_TRACE_FRAMES"); path && *path) {
      options.trace = &trace.emplace(path);
    }
#endif
    TSdlPlatform platform(options);
    platform.startUp();
    TGame game(platform);
    petalhumMain(game);
    platform.shutDown();
  } catch (const std::bad_alloc&) {
    status = 1;
    failure = notEnoughMemory("");
  } catch (const std::exception& error) {
    status = 1;
    failure = oneLine(error.what());
  }
  if (status != 0) {
    // The platform is gone by now, so the desktop is back when this shows.
    std::fprintf(stderr, "petalhum: %s\n", failure.c_str());
#ifdef _WIN32
    // Started from the desktop, a windowed program has no console to read.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Petalhum", failure.c_str(), nullptr);
#endif
  }
  SDL_Quit();
  return status;
}
