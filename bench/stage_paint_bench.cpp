// Per-frame costs of the stage painters: a big celebration stepped and built
// into its one mesh, and stage text laid out through the glyph cache (cached
// glyphs, as in every frame after the first).
#include <benchmark/benchmark.h>

#include "stage/celebration_paint.h"
#include "stage/glyph_cache.h"
#include "stage/paint.h"

namespace {

const ImVec2 kMin(0, 0), kMax(1280, 760);

// The busiest moment: both bursts in flight, rain falling, sparks flying.
kv::Celebration busy_celebration() {
  kv::Celebration c;
  kv::burst_celebration(c, kMin, kMax, true);
  for (int i = 0; i < 90; ++i) kv::step_particles(c, 1.0f / 60, kMin, kMax);
  return c;
}

void BM_StepBigCelebration(benchmark::State& state) {
  const kv::Celebration start = busy_celebration();
  for (auto _ : state) {
    state.PauseTiming();
    kv::Celebration c = start;
    state.ResumeTiming();
    kv::step_particles(c, 1.0f / 60, kMin, kMax);
    benchmark::DoNotOptimize(c.particles.data());
  }
  state.counters["particles"] = static_cast<double>(start.particles.size());
}
BENCHMARK(BM_StepBigCelebration);

void BM_BuildParticleMesh(benchmark::State& state) {
  const kv::Celebration c = busy_celebration();
  kv::Mesh mesh;
  for (auto _ : state) {
    kv::build_particle_mesh(c.particles, mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
}
BENCHMARK(BM_BuildParticleMesh);

void BM_FitTextSize(benchmark::State& state) {
  if (!kv::stage_fonts_loaded()) {
    state.SkipWithError("no CJK font");
    return;
  }
  const std::string name = "歐陽娜娜與王小明的新年抽獎";
  kv::fit_text_size(name, 120, 600);  // glyphs cached
  for (auto _ : state) benchmark::DoNotOptimize(kv::fit_text_size(name, 120, 600));
}
BENCHMARK(BM_FitTextSize);

}  // namespace
