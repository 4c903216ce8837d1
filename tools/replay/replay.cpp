// Deterministic replay: input scripts and the world hash.
#include "replay.h"

#include <bit>
#include <unordered_map>

namespace {

constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

struct THasher {
  uint64_t h = FNV_OFFSET;
  // Feeds the low `count` bytes of v, lowest first. Each byte is xored in and the hash is then
  // multiplied by the prime, which is FNV-1a.
  void bytes(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= FNV_PRIME;
    }
  }
  // Negative values hash their two's-complement bits, so -1 feeds four 0xff bytes. Floats hash
  // their bits, so 0.0 and -0.0 differ.
  void i32(int32_t v) { bytes(static_cast<uint32_t>(v), 4); }
  void f32(float v) { bytes(std::bit_cast<uint32_t>(v), 4); }
};

int32_t sheetIndex(const TGame& g, const TImage* image) {
  // Gives the image's place in this list, 0 to 10, so reordering the list changes every hash. A
  // null image gives -1 and any image not in the list gives -2.
  const TImage* const sheets[] = {g.bee,  g.bee2,    g.seed,    g.cloudimage,
                                  g.flower, g.flower2, g.flower3, g.flower4,
                                  g.tree, g.grass,   g.bush};
  for (int32_t i = 0; i < 11; ++i) {
    if (sheets[i] == image) return i;
  }
  return image ? -2 : -1;
}

using TPlaces = std::unordered_map<const TDO*, int32_t>;

// A reference by the target's place in the list; a dropped target, still
// named, by its own position and state.
void hashRef(THasher& h, const TPlaces& places, const TDO* target) {
  if (!target) return h.i32(-1);
  auto found = places.find(target);
  if (found != places.end()) return h.i32(found->second);
  h.i32(-2);
  h.f32(target->x);
  h.f32(target->y);
  h.f32(target->z);
  h.i32(target->kind);
  h.i32(target->killMe);
}

// Triangle wave between 0 and `top`, `period` frames long.
int triangle(int frame, int period, int top) {
  const int t = frame % period;
  const int half = period / 2;
  // Rises from 0 to top over half the period, then falls. With period 613 (half 306) and top 1023,
  // t 0 gives 0, t 306 gives 1023 and t 612 gives 1023 / 306 = 3.
  return (t < half ? t : period - t) * top / half;
}

}  // namespace

// The periods 613 and 887 share no factor, so the (x, y) pair repeats only after 613 * 887 frames.
// x spans 0..1023 and y spans 0..767.
int sweptPointerX(int frame) { return triangle(frame, 613, 1023); }
int sweptPointerY(int frame) { return triangle(frame + 100, 887, 767); }

uint64_t worldHash(TGame& g) {
  TPlaces places;
  places.reserve(g.TDO_list.size());
  // Places are gathered before hashing, so a reference to a later object already resolves. A
  // pointer listed twice keeps its first place.
  for (size_t i = 0; i < g.TDO_list.size(); ++i) {
    places.emplace(g.TDO_list.at(i), static_cast<int32_t>(i));
  }
  THasher h;
  h.i32(static_cast<int32_t>(g.TDO_list.size()));
  for (size_t i = 0; i < g.TDO_list.size(); ++i) {
    const TDO* o = g.TDO_list.at(i);
    if (!o) {
      // A marker rather than nothing, so an empty slot still changes the hash.
      h.i32(-3);
      continue;
    }
    for (float v : {o->x, o->y, o->z, o->xv, o->yv, o->zv, o->dx, o->dy, o->dz}) h.f32(v);
    h.i32(sheetIndex(g, o->image));
    for (int32_t v : {o->frame, o->kind, o->spawnTimer, o->rainTimer, o->lifeTimer,
                      o->following, o->deathCounter, o->killMe}) {
      h.i32(v);
    }
    hashRef(h, places, o->followTDO.get());
    for (int32_t v : {o->facing, o->flipTimer, o->maxFrame, o->seedType, o->frameOffset}) {
      h.i32(v);
    }
  }
  hashRef(h, places, g.currentFollowTDO.get());
  hashRef(h, places, g.cloud.get());
  for (float v : {g.cameraX, g.cameraXV, g.cameraY, g.cameraZ, g.cameraZV}) h.f32(v);
  for (int32_t v : {g.cloudTimer, g.lastChannel, g.prevChannel, g.prevprevChannel, g.lastmus,
                    g.foliageCount, g.seedCount, g.seedTimer}) {
    h.i32(v);
  }
  for (TChannel channel : g.c) h.i32(channel);
  // Only the low four bytes of the peeked value are hashed.
  h.bytes(g.platform.random().peek(), 4);
  return h.h;
}

void scriptedInput(TScriptedPlatform& p, int frame) {
  p.setPointer(sweptPointerX(frame), sweptPointerY(frame));
  // Long spells of planting with quiet gaps, and short taps in the gaps.
  const int phase = frame % 1200;
  // In every 1200 frames, the button is held for frames 0-699 and released for 700-899. From 900
  // on it is held 3 of every 50 frames, which gives six taps.
  p.setLeftButton(phase < 700 || (phase >= 900 && phase % 50 < 3));
  // One arrow key at a time, each for a second, in turns through a minute.
  const int turn = frame % 3600;
  p.holdKey(KEY_LEFT, turn >= 600 && turn < 660);
  p.holdKey(KEY_UP, turn >= 1500 && turn < 1560);
  p.holdKey(KEY_RIGHT, turn >= 2400 && turn < 2460);
  p.holdKey(KEY_DOWN, turn >= 3000 && turn < 3060);
}

void soakInput(TScriptedPlatform& p, int frame) {
  p.setPointer(sweptPointerX(frame), sweptPointerY(frame));
  p.setLeftButton(true);
}

TReplay::TReplay(std::function<void(TScriptedPlatform&, int)> script, uint32_t clock)
    : input(std::move(script)) {
  p.record = false;
  p.clock = clock;
  p.onPresent = [this](TScriptedPlatform& s, int n) { input(s, n); };
}

void TReplay::start() {
  // Frame 0's input is set before startUp, which already reads the button before the first
  // present.
  input(p, 0);
  startUp(g);
}

uint64_t replayHash(int frames, uint32_t clock) {
  TReplay replay(scriptedInput, clock);
  replay.start();
  // With frames 0, the hash is taken right after start-up. The input is always scriptedInput.
  for (int i = 0; i < frames; ++i) replay.frame();
  return worldHash(replay.g);
}
