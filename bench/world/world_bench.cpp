// World-step benchmark on the scripted platform with recording off, so draw
// calls are near-free virtual calls and the figures are the game's own side.
//
// Each world starts as the real start-up leaves it (201 bees, the cloud) and
// grows by the makers the game itself uses: flowers (New, flowerMe), plants
// (New, foliageMe, as a landing seed makes them) and pending seeds that the
// bees drop, in batches with a frame played after each, then settles for a
// while with the button held. Then the button is let go, so the world keeps
// its size while it is measured. Past 1000 plants the foliage cap's chains of
// withering and sprouting run as they do in play.
//
// Per size: BM_WorldStep times TDO::render as the frame loop calls it; the
// stage benchmarks play the same frame split into its stages and time one:
// the sort, the kind updates, the drawing step, the removal. Counters:
// ns_per_object, and for the world: objects, plants, wilting (plants in the
// foliage cap's chains), in_front (objects in front of the camera), and
// bytes_per_object (the heap and object-pool bytes the world holds, per
// object).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>

#include "replay.h"

namespace {

constexpr int GROWTH_BATCHES = 50;
constexpr int SETTLE_FRAMES = 60;
constexpr int FLOWERS_PER_HUNDRED = 1;
constexpr int SEEDS_PENDING_PER_THOUSAND = 1;

// Heap bytes in use, the large blocks that malloc maps by themselves and the
// object pools' slabs included.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + TBlockPool::slabBytes();
}

// While the world is measured nobody plants: the pointer rests mid-screen
// and the button is up, so the world keeps its size.
void idleInput(TScriptedPlatform& p, int) {
  p.setPointer(512, 600);
  p.setLeftButton(false);
}

struct TBenchWorld {
  TReplay replay{soakInput};
  size_t heapBytes = 0;  // what growing the world added to the heap

  explicit TBenchWorld(size_t objects) {
    const size_t heapBefore = heapInUse();
    replay.start();
    TGame& g = replay.g;
    const size_t batch = objects / GROWTH_BATCHES + 1;
    while (g.TDO_list.size() < objects) {
      const size_t add = std::min(batch, objects - g.TDO_list.size());
      for (size_t i = 0; i < add; ++i) {
        TRef<TDO> o = TDO::New(g);
        if (i % 100 < FLOWERS_PER_HUNDRED) {
          o->flowerMe(g);
        } else {
          o->foliageMe(g, g.platform.rand(0, 6));  // a seed from any bee
        }
      }
      g.seedCount += static_cast<int32_t>(add * SEEDS_PENDING_PER_THOUSAND / 1000);
      replay.frame();
    }
    for (int i = 0; i < SETTLE_FRAMES; ++i) replay.frame();
    replay.input = idleInput;
    heapBytes = heapInUse() - heapBefore;
  }
};

TBenchWorld& world(size_t objects) {
  static std::map<size_t, std::unique_ptr<TBenchWorld>> worlds;
  auto& w = worlds[objects];
  if (!w) w = std::make_unique<TBenchWorld>(objects);
  return *w;
}

enum class TStage { Sort, Update, Draw, Removal };

// Stages are timed in this thread's processor time, so that other work on
// the machine does not count.
double now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double seconds(double from) { return now() - from; }

// One frame pass with the world step split into its stages; returns the
// seconds of each stage.
struct TStageTimes {
  double sort = 0, update = 0, draw = 0, removal = 0;
};

TStageTimes splitFrame(TGame& g) {
  TPlatform& p = g.platform;
  TStageTimes t;
  p.clearFrame();
  auto start = now();
  g.TDO_list.sort();
  t.sort = seconds(start);
  start = now();
  g.TDO_list.walk([&g](TDO& o) {
    updateKind(g, o);
  });
  t.update = seconds(start);
  start = now();
  g.TDO_list.walk([&g](TDO& o) { drawStep(g, o); });
  t.draw = seconds(start);
  start = now();
  g.TDO_list.removeLeaving();
  t.removal = seconds(start);
  cameraStep(g);
  planting(g);
  p.present();
  return t;
}

void worldCounters(benchmark::State& state, TBenchWorld& w, double totalSeconds) {
  TGame& g = w.replay.g;
  const size_t n = g.TDO_list.size();
  int plants = 0, wilting = 0, inFront = 0;
  for (size_t i = 0; i < n; ++i) {
    const TDO* o = g.TDO_list.at(i);
    if (o->kind == KINDFOLIAGE) {
      plants += 1;
      wilting += o->deathCounter > 0;
    }
    inFront += o->z < g.cameraZ;
  }
  state.counters["objects"] = static_cast<double>(n);
  state.counters["plants"] = plants;
  state.counters["wilting"] = wilting;
  state.counters["in_front"] = inFront;
  state.counters["bytes_per_object"] = static_cast<double>(w.heapBytes) / static_cast<double>(n);
  state.counters["ns_per_object"] =
      totalSeconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(n);
}

void BM_WorldStep(benchmark::State& state) {
  TBenchWorld& w = world(static_cast<size_t>(state.range(0)));
  TGame& g = w.replay.g;
  double total = 0;
  for (auto _ : state) {
    g.platform.clearFrame();
    const auto start = now();
    TDO::render(g);
    const double s = seconds(start);
    cameraStep(g);
    planting(g);
    g.platform.present();
    state.SetIterationTime(s);
    total += s;
  }
  worldCounters(state, w, total);
}

template <TStage stage>
void BM_Stage(benchmark::State& state) {
  TBenchWorld& w = world(static_cast<size_t>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const TStageTimes t = splitFrame(w.replay.g);
    const double s = stage == TStage::Sort     ? t.sort
                     : stage == TStage::Update ? t.update
                     : stage == TStage::Draw   ? t.draw
                                               : t.removal;
    state.SetIterationTime(s);
    total += s;
  }
  worldCounters(state, w, total);
}

// The floor under every stage: one walk that reads one field of each object.
void BM_Touch(benchmark::State& state) {
  TBenchWorld& w = world(static_cast<size_t>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const double start = now();
    float sum = 0;
    w.replay.g.TDO_list.walk([&sum](TDO& o) { sum += o.z; });
    benchmark::DoNotOptimize(sum);
    const double s = seconds(start);
    state.SetIterationTime(s);
    total += s;
  }
  worldCounters(state, w, total);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 100000, 1000000}) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_WorldStep)->Apply(sizes);
BENCHMARK(BM_Touch)->Apply(sizes);
BENCHMARK(BM_Stage<TStage::Sort>)->Name("BM_Sort")->Apply(sizes);
BENCHMARK(BM_Stage<TStage::Update>)->Name("BM_KindUpdates")->Apply(sizes);
BENCHMARK(BM_Stage<TStage::Draw>)->Name("BM_DrawingStep")->Apply(sizes);
BENCHMARK(BM_Stage<TStage::Removal>)->Name("BM_Removal")->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("sizeof(TDO) %zu bytes, list slot %zu bytes; peak memory %.1f MB\n", sizeof(TDO),
              decltype(TGame::TDO_list)::slotBytes(), static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
