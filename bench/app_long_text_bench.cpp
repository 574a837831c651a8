// One whole desktop frame (App update and ImGui render, no GL) with the result
// overlay showing, over texts of hostile length read from a data file: a list
// name of 2,000,000 characters (stage title, list bar, list tab) and a rank
// name, a prize text and the winner of 200,000 each (rules tab, title, status
// line, overlay), against the same frame with short texts. A frame must cost
// about the same however long the texts are; the counters give the frame's
// vertices.
//
// Arguments: list name characters, other texts' characters, and whether the
// card is still popping in (its box changes every frame, so the winner's
// wrapping is fitted afresh each time) or has settled.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "app/frame.h"
#include "core/draw_phase.h"
#include "model/data_file.h"
#include "platform/platform.h"
#include "ui/fonts.h"

namespace {

std::string long_text(std::size_t chars) {
  std::string s;
  s.reserve(chars * 3);
  for (std::size_t i = 0; i < chars; ++i) s += i % 3 == 2 ? "a" : i % 3 ? "明" : "王";
  return s;
}

void BM_FrameWithLongTexts(benchmark::State& state) {
  namespace fs = std::filesystem;
  const auto name_chars = static_cast<std::size_t>(state.range(0));
  const auto other_chars = static_cast<std::size_t>(state.range(1));
  const bool popping = state.range(2) != 0;
  const fs::path dir = fs::temp_directory_path() /
                       ("kv-long-text-bench-" + std::to_string(kv::platform().process_id()));
  fs::create_directories(dir);
  const std::string path = (dir / "Korvane-Ruvella資料.dat").string();

  kv::SaveData data;
  kv::DrawList list;
  list.id = 1;
  list.name = long_text(name_chars);
  list.prizes = {kv::Prize{long_text(other_chars), long_text(other_chars), 1, 3}};
  list.text = "甲\n乙\n丙\n";
  data.lists = {list};
  data.records.push_back(
      kv::DrawRecord{"2026-01-01 00:00:00", 1, false, true, "", "", long_text(other_chars), 1, ""});
  if (!kv::write_data_file(data, path).ok()) {
    state.SkipWithError("cannot write the data file");
    return;
  }

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1280, 820);
  io.DeltaTime = 1.0f / 60.0f;
  io.IniFilename = nullptr;
  kv::CreationContext ctx;
  ctx.start_audio = false;
  auto app = kv::create_app(ctx, {}, path);
  app->ui.tab = 1;  // the rules tab: the rank's name and prize in their fields
  app->press.records = {0};
  app->phase = kv::ResultsShown{1.0};

  kv::FrameInput input;
  int frame = 0;
  auto one_frame = [&] {
    // Settled: the card at rest 1.5 s in. Popping: 0.25 to 0.45 s in, where
    // the winner already shows and the card grows every frame.
    input.time = popping ? 1.25 + 0.0066 * (frame % 30) : 2.5;
    ++frame;
    ImGui::NewFrame();
    kv::update(*app, input);
    ImGui::Render();
  };
  for (int i = 0; i < 3; ++i) one_frame();  // glyphs cached, fonts settled
  for (auto _ : state) {
    one_frame();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);

  app.reset();
  kv::shutdown_ui_fonts();
  ImGui::DestroyContext();
  fs::remove_all(dir);
}
BENCHMARK(BM_FrameWithLongTexts)
    ->ArgNames({"name", "text", "popping"})
    ->Args({10, 10, 0})
    ->Args({2'000'000, 200'000, 0})
    ->Args({10, 10, 1})
    ->Args({2'000'000, 200'000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
