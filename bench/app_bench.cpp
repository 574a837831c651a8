// Start-up cost up to the first frame: the ImGui context, the App with the
// system CJK fonts baked, and one frame (everything but the window and GL,
// which the runner adds). Target: the whole start under 400 ms.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>

#include "app/frame.h"
#include "platform/platform.h"
#include "ui/fonts.h"

namespace {

void BM_CreateAppAndFirstFrame(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir =
      fs::temp_directory_path() / ("kv-app-bench-" + std::to_string(kv::platform().process_id()));
  fs::create_directories(dir);
  for (auto _ : state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    kv::CreationContext ctx;
    ctx.start_audio = false;
    auto app = kv::create_app(ctx, {}, (dir / "Korvane-Ruvella資料.dat").string());
    ImGui::NewFrame();
    kv::update(*app, kv::FrameInput{});
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
    state.PauseTiming();
    app.reset();
    kv::shutdown_ui_fonts();
    ImGui::DestroyContext();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_CreateAppAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
