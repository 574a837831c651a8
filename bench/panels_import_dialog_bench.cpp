// The import dialog over the largest sources it meets: a 100,000-row sheet and
// an 8 MiB text. A frame in which nothing changes must cost well under a
// millisecond however long the list (only the rows in view are built); a frame
// in which a choice changes recomputes the entries once.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "import/import_preview.h"
#include "panels/import_dialog.h"

namespace {

struct Gui {
  Gui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }
  ~Gui() { ImGui::DestroyContext(); }

  void frame(kv::ImportPreview& preview) {
    ImGui::NewFrame();
    ImGui::Begin("匯入名單", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    kv::import_dialog_ui(kv::ImportDialogFrame{1280, 820, 190, false, true}, preview);
    ImGui::End();
    ImGui::Render();
  }
};

kv::ImportPreview sheet_preview() {
  std::string text = "部門\t姓名\t桌號\n";
  for (int i = 0; i < 100000; ++i)
    text += "業務部\t參加者" + std::to_string(i) + "\t" + std::to_string(i % 40) + "\n";
  return kv::make_import_preview("大名單.xlsx", text, {kv::Sheet{"名單", text}});
}

kv::ImportPreview text_preview() {
  constexpr std::size_t kBytes = 8u << 20;
  std::string text = "姓名\n";
  for (std::size_t i = 0; text.size() < kBytes - 64; ++i)
    text += "王小明" + std::to_string(i % 50000) + "\n";
  return kv::make_import_preview("大名單.txt", text, {});
}

void BM_DialogFrame100kRows(benchmark::State& state) {
  Gui gui;
  kv::ImportPreview preview = sheet_preview();
  for (auto _ : state) gui.frame(preview);
  state.counters["entries"] = static_cast<double>(preview.entries.size());
}
BENCHMARK(BM_DialogFrame100kRows)->Unit(benchmark::kMicrosecond);

void BM_DialogFrame8MiBText(benchmark::State& state) {
  Gui gui;
  kv::ImportPreview preview = text_preview();
  for (auto _ : state) gui.frame(preview);
  state.counters["entries"] = static_cast<double>(preview.entries.size());
}
BENCHMARK(BM_DialogFrame8MiBText)->Unit(benchmark::kMicrosecond);

// What one changed choice costs (the duplicates switch flipped).
void BM_ChoiceChange8MiBText(benchmark::State& state) {
  kv::ImportPreview preview = text_preview();
  for (auto _ : state) {
    preview.options.dedupe = !preview.options.dedupe;
    kv::refresh_import_entries(preview);
    benchmark::DoNotOptimize(preview.entries.data());
  }
}
BENCHMARK(BM_ChoiceChange8MiBText)->Unit(benchmark::kMillisecond);

void BM_ChoiceChange100kRows(benchmark::State& state) {
  kv::ImportPreview preview = sheet_preview();
  for (auto _ : state) {
    preview.options.dedupe = !preview.options.dedupe;
    kv::refresh_import_entries(preview);
    benchmark::DoNotOptimize(preview.entries.data());
  }
}
BENCHMARK(BM_ChoiceChange100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
