// Sound benchmarks.
//
// BM_Decode: the whole of an 88 s stereo stream into memory, as start-up does
// before the title can show; threads 1 is one decoder from start to end,
// threads 0 what the decoder chooses on this machine. Two files: the game's
// own track1.ogg and a melody made here at 160 kbit/s. Counter sound_seconds:
// seconds of sound decoded per second.
// BM_Mix: one 1024-frame output buffer with twelve voices sounding (the music,
// five overlapping planting sounds and six more), the output thread's work
// per callback. Counter load_percent: share of the buffer's 23.2 ms it takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "embedded.h"
#include "mixer.h"
#include "ogg_encoder.h"
#include "sound.h"
#include "sounds.h"

namespace {

constexpr size_t BUFFER_FRAMES = 1024;

const std::vector<uint8_t>& madeTrack() {
  static const std::vector<uint8_t> bytes = encodeOgg(melody(TRACK_FRAMES), 2, 44100, 160000);
  return bytes;
}

void decodeBench(benchmark::State& state, std::span<const uint8_t> bytes) {
  int threads = static_cast<int>(state.range(0));
  size_t frames = 0;
  for (auto _ : state) {
    TSound sound;
    sound.name = "bench.ogg";
    decodeOgg(bytes, sound, threads);
    frames = sound.frames();
    benchmark::DoNotOptimize(sound.samples.data());
  }
  state.counters["sound_seconds"] = benchmark::Counter(
      static_cast<double>(frames) / 44100 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes_in"] = static_cast<double>(bytes.size());
}

void BM_DecodeGameTrack(benchmark::State& state) { decodeBench(state, embeddedAsset("track1.ogg")); }
void BM_DecodeMadeTrack(benchmark::State& state) { decodeBench(state, madeTrack()); }
BENCHMARK(BM_DecodeGameTrack)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeMadeTrack)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mix(benchmark::State& state) {
  TSound music, fx;
  music.loop = true;
  music.samples = melody(TRACK_FRAMES / 8);
  fx.samples = melody(PLANTING_FRAMES);
  TMixer mixer;
  mixer.play(&music);
  for (int i = 0; i < 11; ++i) {
    TChannel ch = mixer.reserveChannel();
    mixer.setVolume(ch, 0.3f);
    mixer.playOn(&fx, ch);
  }
  std::vector<int16_t> out(BUFFER_FRAMES * TMixer::CHANNELS);
  size_t mixed = 0;
  for (auto _ : state) {
    mixer.mix(out);
    benchmark::DoNotOptimize(out.data());
    // Restart the planting sounds before they end, so twelve always sound.
    if ((mixed += BUFFER_FRAMES) > 300000) {
      for (TChannel ch = 2; ch <= 12; ++ch) mixer.playOn(&fx, ch);
      mixed = 0;
    }
  }
  double bufferSeconds = static_cast<double>(BUFFER_FRAMES) / TMixer::RATE;
  state.counters["load_percent"] = benchmark::Counter(
      bufferSeconds / 100 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
