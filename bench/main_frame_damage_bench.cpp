// What finding the changed pixels costs the frame on the main thread: the
// draw data of a stage at rest (about 4,500 vertices and 18,000 indices in
// 60 commands) compared with the last frame's, where one command in three
// changed, then cut to the changed pieces.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "main/frame_damage.h"

namespace {

struct StageLike {
  ImDrawList list{nullptr};
  ImDrawList* lists[1] = {&list};
  ImDrawData data;

  // Sixty commands of 25 triangles each, strips round a wheel; `turn`
  // moves every third command.
  explicit StageLike(float turn) {
    for (int c = 0; c < 60; ++c) {
      ImDrawCmd cmd;
      cmd.ClipRect = ImVec4(0, 40, 908, 820);
      cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(2 + c % 3));
      cmd.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
      const float a = static_cast<float>(c) * 0.105f + (c % 3 == 0 ? turn : 0.0f);
      const int first = list.VtxBuffer.Size;
      for (int v = 0; v < 75; ++v) {
        const float r = 100.0f + 4.0f * static_cast<float>(v);
        const ImVec2 p(454.0f + r * std::cos(a + 0.001f * v), 430.0f + 0.8f * r * std::sin(a));
        list.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0, 0), IM_COL32(200, 30, 40, 255)});
      }
      for (int t = 0; t < 73; ++t)
        for (int k : {0, 1, 2}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + t + k));
      cmd.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size) - cmd.IdxOffset;
      list.CmdBuffer.push_back(cmd);
    }
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplaySize = ImVec2(1280, 820);
    data.FramebufferScale = ImVec2(1, 1);
  }
};

void BM_FrameDamageCompareAndCut(benchmark::State& state) {
  kv::FrameDamage damage;
  StageLike a(0.0f);
  damage.compare(a.data, 1);
  float turn = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    turn += 0.0025f;
    auto frame = std::make_unique<StageLike>(turn);
    state.ResumeTiming();
    const kv::FrameDamage::Change change = damage.compare(frame->data, 1);
    if (!change.full) damage.limit_to(frame->data, change.rects);
    benchmark::DoNotOptimize(frame->list.CmdBuffer.Size);
  }
}
BENCHMARK(BM_FrameDamageCompareAndCut)->Unit(benchmark::kMicrosecond);

}  // namespace
