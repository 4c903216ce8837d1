// petalhum_soak: a long simulated session at full speed on the scripted
// platform, checking the world's invariants after every frame.
//
//   petalhum_soak [frames [clock]]   default 216000 frames (one hour at 60 per
//                                    second), started from clock 1000000
//
// The pointer sweeps the display and the left button is held throughout, so
// a flower is planted every 20 frames. Exits with status 1 at the first
// broken invariant, naming the frame; otherwise prints hours simulated,
// objects at the end, peak memory and wall time.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay.h"

namespace {

constexpr int FRAMES_PER_HOUR = 216000;
constexpr int MAX_BEES = 208;             // 201, six coloured and the queen
constexpr int32_t FOLIAGE_CAP = 1000;
constexpr int32_t NEAR_WRAP = 1 << 30;    // a counter past this is running away

struct TCounts {
  int kinds[5] = {};
  int other = 0;
  int wilting = 0;  // plants in the foliage cap's chains
};

// The first broken invariant of the world after a frame, or an empty text.
class TChecker {
 public:
  std::string check(TGame& g, TCounts& counts) {
    counts = {};
    for (size_t i = 0; i < g.TDO_list.size(); ++i) {
      const TDO* o = g.TDO_list.at(i);
      if (!o) return "an empty entry in TDO_list";
      if (o->kind >= 0 && o->kind < 5) {
        counts.kinds[o->kind] += 1;
        counts.wilting += o->kind == KINDFOLIAGE && o->deathCounter > 0;
      } else {
        counts.other += 1;
      }
      if (o->killMe != 0) return "an object marked for removal is still in TDO_list";
      for (float v : {o->x, o->y, o->z, o->xv, o->yv, o->zv, o->dx, o->dy, o->dz}) {
        if (!std::isfinite(v)) return "a position or velocity is not finite";
      }
      for (int32_t v : {o->frame, o->spawnTimer, o->rainTimer, o->lifeTimer, o->deathCounter,
                        o->flipTimer}) {
        if (v > NEAR_WRAP || v < -NEAR_WRAP) return "an object's counter is near wrap-around";
      }
    }
    for (int32_t v : {g.cloudTimer, g.foliageCount, g.seedCount, g.seedTimer}) {
      if (v > NEAR_WRAP || v < -NEAR_WRAP) return "a counter of the game state is near wrap-around";
    }
    for (float v : {g.cameraX, g.cameraXV, g.cameraZ, g.cameraZV}) {
      if (!std::isfinite(v)) return "the camera is not finite";
    }
    if (counts.kinds[KINDBEE] > MAX_BEES) return "more than 208 bees";
    if (counts.kinds[KINDCLOUD] != 1) return "not exactly one cloud";
    if (counts.other != 0) return "an object of no known kind";
    if (reachedCap_ && g.foliageCount < FOLIAGE_CAP) return "foliageCount fell below 1000";
    reachedCap_ = reachedCap_ || g.foliageCount >= FOLIAGE_CAP;
    if (counts.kinds[KINDFOLIAGE] < plants_) return "the number of plants fell";
    plants_ = counts.kinds[KINDFOLIAGE];
    return {};
  }

 private:
  bool reachedCap_ = false;
  int plants_ = 0;
};

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : FRAMES_PER_HOUR;
  const auto clock = static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000);
  const auto began = std::chrono::steady_clock::now();

  TReplay replay(soakInput, clock);
  replay.start();
  TChecker checker;
  TCounts counts;
  for (long frame = 1; frame <= frames; ++frame) {
    replay.frame();
    const std::string broken = checker.check(replay.g, counts);
    if (!broken.empty()) {
      std::fprintf(stderr, "petalhum_soak: frame %ld: %s (clock %u)\n", frame, broken.c_str(),
                   clock);
      return 1;
    }
    if (frame % (FRAMES_PER_HOUR / 6) == 0) {
      std::fprintf(stderr, "  %.2f h: %zu objects, %d plants\n",
                   static_cast<double>(frame) / FRAMES_PER_HOUR, replay.g.TDO_list.size(),
                   counts.kinds[KINDFOLIAGE]);
    }
  }

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("hours simulated: %.3f (%ld frames)\n", static_cast<double>(frames) / FRAMES_PER_HOUR,
              frames);
  std::printf("objects at the end: %zu (bees %d, cloud %d, flowers %d, seeds %d, plants %d)\n",
              replay.g.TDO_list.size(), counts.kinds[KINDBEE], counts.kinds[KINDCLOUD],
              counts.kinds[KINDFLOWER], counts.kinds[KINDSEED], counts.kinds[KINDFOLIAGE]);
  std::printf("plants wilting %d, foliageCount %d, seedCount %d\n", counts.wilting,
              replay.g.foliageCount, replay.g.seedCount);
  std::printf("peak memory: %.1f MB\n", peakMegabytes());
  std::printf("wall time: %.1f s (%.0f frames per second)\n", seconds,
              static_cast<double>(frames) / seconds);
  return 0;
}
