// A large file dropped on the window, through the App's frames as the runner
// drives them: the longest frame while the file is read (the window must keep
// painting: a frame a few milliseconds long, not one frame of seconds) and the
// time from the drop to the open dialog. The frames come every 16 ms, as they
// would while something moves.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../tests/imgui_headless.h"
#include "app/frame.h"
#include "core/import.h"
#include "import_bench_files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void drop_and_wait(benchmark::State& state, const std::string& file_name,
                   const std::string& bytes) {
  fs::path dir = fs::temp_directory_path() /
                 ("kv-app-import-bench-" + std::to_string(kv::platform().process_id()));
  fs::create_directories(dir);
  const std::string path = (dir / file_name).string();
  if (!kv::platform().write_file_flushed(path, bytes).ok()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  kv::testing_headless::create_headless_context();
  kv::CreationContext ctx;
  ctx.load_fonts = false;
  ctx.start_audio = false;
  auto app = kv::create_app(ctx, {}, (dir / "Korvane-Ruvella資料.dat").string());
  kv::set_mobile_layout(false);

  double time = 1.0;
  auto frame = [&](kv::FrameInput input) {
    time += 0.016;
    input.time = time;
    const Clock::time_point start = Clock::now();
    ImGui::NewFrame();
    app->window = kv::WindowRequests{};
    kv::schedule_repaint(*app);
    kv::update(*app, input);
    ImGui::Render();
    return ms_since(start);
  };

  // The App's first frames build what every later frame reuses.
  for (int i = 0; i < 3; ++i) frame({});

  double longest = 0.0, total = 0.0;
  int frames = 0;
  for (auto _ : state) {
    app->importing.dialog.reset();
    kv::FrameInput drop;
    drop.dropped = {path};
    const Clock::time_point start = Clock::now();
    double longest_here = frame(drop);
    int n = 1;
    while (!app->importing.dialog) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      longest_here = std::max(longest_here, frame({}));
      ++n;
      if (!kv::import_reading(*app) && !app->importing.dialog) {
        state.SkipWithError("the file did not open");
        break;
      }
    }
    total += ms_since(start);
    longest = std::max(longest, longest_here);
    frames += n;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["longest_frame_ms"] = longest;
  state.counters["drop_to_dialog_ms"] = total / runs;
  state.counters["frames"] = frames / runs;
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);

  app.reset();
  ImGui::DestroyContext();
  fs::remove_all(dir);
}

void BM_DropLargeXlsx(benchmark::State& state) {
  drop_and_wait(state, "名單.xlsx", kv::bench::large_xlsx());
}
BENCHMARK(BM_DropLargeXlsx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DropLargeOds(benchmark::State& state) {
  drop_and_wait(state, "名單.ods", kv::bench::large_ods());
}
BENCHMARK(BM_DropLargeOds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DropLargeCsv(benchmark::State& state) {
  drop_and_wait(state, "名單.csv", kv::bench::large_csv());
}
BENCHMARK(BM_DropLargeCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
