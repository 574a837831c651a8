// Per-frame costs of the stage painters: a big celebration stepped and built
// into its one mesh, the pieces painted under the result card, and stage text
// laid out through the glyph cache (cached glyphs, as in every frame after
// the first).
#include <benchmark/benchmark.h>
#include <imgui.h>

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

// The pieces under the result card, as the stage paints them: all of them
// (0), while the card's copy in front is at full opacity (1), once it fades
// (2). "triangles" is what the renderer is handed, each set up and shaded by
// a software renderer: the figure that counts there.
void BM_ParticlesUnderResultCard(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  const kv::Celebration c = busy_celebration();
  kv::Mesh mesh;
  kv::build_particle_mesh(c.particles, mesh);
  kv::ParticlesHidden hidden;
  if (state.range(0) > 0) {
    // The card body's rectangle on this stage, a single winner's card.
    hidden.by_cover = ImVec4(105, 165, 1175, 595);
    hidden.by_opaque_copy = state.range(0) == 1;
  }
  ImDrawList list(ImGui::GetDrawListSharedData());
  for (auto _ : state) {
    list._ResetForNewFrame();
    list.PushClipRect(kMin, kMax);
    list.PushTextureID(io.Fonts->TexID);
    kv::paint_particle_mesh(&list, mesh, hidden);
    benchmark::DoNotOptimize(list.IdxBuffer.Data);
  }
  state.counters["triangles"] = static_cast<double>(list.IdxBuffer.Size / 3);
  state.counters["of"] = static_cast<double>(mesh.indices.size() / 3);
  ImGui::DestroyContext();
}
BENCHMARK(BM_ParticlesUnderResultCard)->Arg(0)->Arg(1)->Arg(2);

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
