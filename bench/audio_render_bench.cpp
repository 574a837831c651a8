// Rendering the clips happens once on a thread of its own at start; mixing a
// buffer happens every 14.5 ms under the lock the GUI thread also takes, so it
// must stay far below that even with the full 25 voices.
#include <benchmark/benchmark.h>

#include "audio/engine.h"
#include "audio/synth.h"

namespace {

void BM_RenderClip(benchmark::State& state) {
  const auto kind = static_cast<kv::SoundKind>(state.range(0));
  state.SetLabel(std::string(kv::sound_kind_name(kind)));
  for (auto _ : state) benchmark::DoNotOptimize(kv::render_clip(kind));
}
BENCHMARK(BM_RenderClip)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_RenderAllClips(benchmark::State& state) {
  for (auto _ : state)
    for (std::size_t k = 0; k < kv::kSoundKindCount; ++k)
      benchmark::DoNotOptimize(kv::render_clip(static_cast<kv::SoundKind>(k)));
}
BENCHMARK(BM_RenderAllClips)->Unit(benchmark::kMillisecond);

void BM_MixBufferFullVoices(benchmark::State& state) {
  kv::AudioShared shared;
  shared.master_gain = 1.0f;
  const auto clip = std::make_shared<const kv::Clip>(kv::render_clip(kv::SoundKind::Jackpot));
  std::int16_t out[kv::kBufferFrames * 2];
  for (auto _ : state) {
    state.PauseTiming();
    shared.voices.assign(kv::kMaxVoices, kv::Voice{clip, 0, 0.04f});
    state.ResumeTiming();
    benchmark::DoNotOptimize(kv::mix_buffer(shared, out));
  }
}
BENCHMARK(BM_MixBufferFullVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
