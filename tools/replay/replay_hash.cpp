// replay_hash: prints the world hash of the scripted replay.
//
//   replay_hash [frames [clock]]     default 3600 frames from clock 1000000
//
// Prints the hash every 600 frames and at the end, so two builds (before and
// after an optimisation) can be compared frame range by frame range.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "replay.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3600;
  const auto clock = static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000);
  TReplay replay(scriptedInput, clock);
  replay.start();
  for (int i = 1; i <= frames; ++i) {
    replay.frame();
    if (i % 600 == 0 || i == frames) {
      std::printf("frame %d objects %zu hash 0x%016" PRIx64 "\n", i, replay.g.TDO_list.size(),
                  worldHash(replay.g));
    }
  }
  return 0;
}
