// One frame of the wheel (120 named cells, spinning) and of the ball machine
// (45 balls, a board of 12 prizes with 40 winners each), painted headlessly:
// both are rebuilt from scratch every frame, so this is their whole cost.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "core/app.h"
#include "stage/glyph_cache.h"
#include "stage/machine_view.h"
#include "stage/wheel_view.h"

namespace {

// Sets up a bare ImGui context that can run frames with no window or graphics device. Each
// benchmark makes its own before its loop and destroys it when the benchmark returns.
struct Headless {
  Headless() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Builds the font atlas's pixel data before the first NewFrame, which ImGui requires; the
    // pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    kv::set_glyph_texture_backend(kv::make_null_glyph_backend());
  }
  ~Headless() {
    kv::shutdown_stage_glyphs();
    ImGui::DestroyContext();
  }
  // Wraps one paint call in a full ImGui frame: a borderless window over the whole 1920×1080
  // display, whose draw list the callback paints into, then Render.
  template <class Paint>
  void frame(Paint&& paint) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1920, 1080});
    ImGui::Begin("stage", nullptr, ImGuiWindowFlags_NoDecoration);
    paint(ImGui::GetWindowDrawList());
    ImGui::End();
    ImGui::Render();
  }
};

const kv::StageViewFrame kFrame{{0, 0, 1920, 1080}, {0, 120, 1920, 950}, 110, false};

void BM_WheelFrame120Cells(benchmark::State& state) {
  Headless h;
  kv::App app;
  // Odd indices get a numbered name and even ones a single repeated name, so the wheel holds 120
  // cells with a mix of distinct and equal text.
  for (int i = 0; i < 120; ++i)
    app.wheel.cells.push_back({i % 2 ? "王小明" + std::to_string(i) : "陳美玲", 1});
  app.phase = kv::Spinning{};
  // Each iteration moves the clock on by one 60 Hz frame and turns the wheel by 0.05, so every
  // painted frame differs from the last.
  for (auto _ : state) {
    app.now += 1.0 / 60.0;
    app.wheel.rotation += 0.05;
    h.frame(
        [&](ImDrawList* dl) { benchmark::DoNotOptimize(kv::paint_wheel_view(dl, kFrame, app)); });
  }
}
BENCHMARK(BM_WheelFrame120Cells)->Unit(benchmark::kMicrosecond);

void BM_MachineFrame45BallsAndBoard(benchmark::State& state) {
  Headless h;
  kv::App app;
  kv::DrawList list;
  list.id = 1;
  list.mode = kv::ListMode::Machine;
  for (std::uint32_t p = 0; p < 12; ++p)
    list.prizes.push_back({"獎" + std::to_string(p), "禮物", p + 1, 50});
  app.data.lists = {list};
  // Forty records for each of the 12 prize ids 1 to 12 on list 1, which makes 480 records for the
  // board.
  for (std::uint32_t p = 0; p < 12; ++p)
    for (int i = 0; i < 40; ++i) {
      kv::DrawRecord r;
      r.list_id = 1;
      r.prize_id = p + 1;
      r.winner = "得獎人" + std::to_string(i);
      app.data.records.push_back(r);
    }
  // The third field runs 0.1 × (i % 9) − 0.4, from −0.4 up to 0.4; for example, i = 4 gives 0.0
  // and i = 13 gives −0.3.
  for (int i = 0; i < 45; ++i)
    app.machine.sim.balls.push_back({std::to_string(1000 + i), static_cast<std::size_t>(i % 6),
                                     0.1f * static_cast<float>(i % 9) - 0.4f, 0.2f, 0, 0});
  app.machine.winner = "王小明";
  for (auto _ : state) {
    app.now += 1.0 / 60.0;
    h.frame(
        [&](ImDrawList* dl) { benchmark::DoNotOptimize(kv::paint_machine_view(dl, kFrame, app)); });
  }
}
BENCHMARK(BM_MachineFrame45BallsAndBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
