// What a long list costs the App, measured on the paths a user takes: an idle
// desktop frame with the list tab shown (the list editor not being edited),
// an idle frame of the mobile settings page (list and rank tabs), the frame
// in which start is pressed, the frame after an edit, and a press itself (`press_start`:
// the pot refreshed, the press planned, `draw_one` with its own refresh, the
// winner chosen and the wheel sampled or the balls loaded).
//
// Targets: an idle `update` under 0.5 ms at 555,000 lines; the press frame at
// 555,000 lines under 50 ms; a press at 50,000 text entries under 2 ms; the
// frame that ends a draw at 555,000 lines under 5 ms.
//
// The lists are text lists of "參加者{n}" names, every seventh with three
// tickets. "records" adds 1,000 winners of this round to a no-repeat list, so
// the pot is a filtered copy of the entries. Frames are timed around `update`
// only (ImGui's own frame start and vertex output cost the same for any list);
// read the CPU column where other programs share the machine.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/frame.h"
#include "core/draw_phase.h"
#include "core/press.h"
#include "model/pot.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

std::string names_text(std::size_t lines) {
  std::string text;
  text.reserve(lines * 16);
  for (std::size_t i = 0; i < lines; ++i) {
    text += "參加者";
    text += std::to_string(i);
    if (i % 7 == 0) text += "*3";
    text += '\n';
  }
  return text;
}

// A headless App (ImGui context with a built font atlas, no window, no sound)
// whose current list holds `lines` names; saving is off so that no frame
// writes the data file.
class ListApp {
 public:
  ListApp(std::size_t lines, kv::ListMode mode, bool records)
      : dir_(fs::temp_directory_path() /
             ("kv-app-list-bench-" + std::to_string(kv::platform().process_id()))) {
    fs::create_directories(dir_);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    // ImGui's own font, as the App tests use: the system fonts would go on
    // building their full atlas on a thread of their own while the frames are
    // timed. Glyphs cost the same per character either way.
    kv::CreationContext ctx;
    ctx.load_fonts = false;
    ctx.start_audio = false;
    app = kv::create_app(ctx, {}, (dir_ / "Korvane-Ruvella資料.dat").string());
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    app->save.enabled = false;
    app->ui.tab = 0;

    kv::DrawList& list = app->data.lists[0];
    list.text = names_text(lines);
    list.mode = mode;
    list.no_repeat = records;
    if (records) {
      for (std::size_t i = 0; i < 1000; ++i) {
        kv::DrawRecord r;
        r.list_id = list.id;
        r.winner = "參加者" + std::to_string(i * 37 % lines);
        app->data.records.push_back(std::move(r));
      }
    }
    app->data.current = 0;
    kv::refresh_pot(*app);
    for (int i = 0; i < 3; ++i) frame();  // fonts settled, windows laid out
  }

  ~ListApp() {
    app.reset();
    ImGui::DestroyContext();
    fs::remove_all(dir_);
  }

  // One whole frame; only `update` is timed when `state` is given.
  void frame(benchmark::State* state = nullptr, const kv::FrameInput& extra = {}) {
    kv::FrameInput input = extra;
    time_ += 1.0 / 60.0;
    input.time = time_;
    ImGui::NewFrame();
    app->window = kv::WindowRequests{};
    if (state) state->ResumeTiming();
    kv::update(*app, input);
    if (state) state->PauseTiming();
    ImGui::Render();
  }

  // Back to rest after a press: no show running, no celebration.
  void back_to_idle() {
    app->phase = kv::Idle{};
    app->press.remaining = 0;
    app->celebration = kv::Celebration{};
  }

  std::unique_ptr<kv::App> app;

 private:
  fs::path dir_;
  double time_ = 1.0;
};

// ---- frames ----

void BM_IdleFrame(benchmark::State& state) {
  ListApp s(static_cast<std::size_t>(state.range(0)), kv::ListMode::Wheel, false);
  for (auto _ : state) {
    state.PauseTiming();
    s.frame(&state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IdleFrame)
    ->ArgName("lines")
    ->Arg(120)
    ->Arg(50'000)
    ->Arg(555'000)
    ->Unit(benchmark::kMillisecond);

// The frame that takes the Space press on an idle stage, the list unchanged
// since it was last edited.
void BM_PressFrame(benchmark::State& state) {
  const auto mode = state.range(1) ? kv::ListMode::Machine : kv::ListMode::Wheel;
  ListApp s(static_cast<std::size_t>(state.range(0)), mode, false);
  kv::FrameInput press;
  press.space_pressed = true;
  for (auto _ : state) {
    state.PauseTiming();
    s.frame(&state, press);
    if (!std::holds_alternative<kv::Spinning>(s.app->phase)) {
      state.SkipWithError("the press drew nothing");
      break;
    }
    s.back_to_idle();
    s.frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PressFrame)
    ->ArgNames({"lines", "machine"})
    ->Args({120, 0})
    ->Args({50'000, 0})
    ->Args({555'000, 0})
    ->Args({555'000, 1})
    ->Unit(benchmark::kMillisecond);

// The frame in which a draw ends: the record is added and the data file of
// the whole list saved, as after every draw, void and put-back. Frames run
// from the press until the record appears; only that frame's `update` is
// counted (manual time). Target: under 5 ms at 555,000 lines.
void BM_DrawEndFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ListApp s(static_cast<std::size_t>(state.range(0)), kv::ListMode::Wheel, false);
  s.app->save.enabled = true;
  s.app->save.background = state.range(1) != 0;
  s.app->data.spin_seconds = 2.0f;
  kv::FrameInput press;
  press.space_pressed = true;
  for (auto _ : state) {
    s.frame(nullptr, press);
    if (!std::holds_alternative<kv::Spinning>(s.app->phase)) {
      state.SkipWithError("the press drew nothing");
      break;
    }
    const std::size_t before = s.app->data.records.size();
    double seconds = -1.0;
    for (int i = 0; i < 2000 && seconds < 0.0; ++i) {
      const auto start = Clock::now();
      s.frame();
      const auto end = Clock::now();
      if (s.app->data.records.size() != before)
        seconds = std::chrono::duration<double>(end - start).count();
    }
    if (seconds < 0.0) {
      state.SkipWithError("the draw never ended");
      break;
    }
    state.SetIterationTime(seconds);
    kv::finish_save(*s.app);  // the next draw's save starts from a free writer
    if (s.app->save.at) {
      state.SkipWithError("the save failed");
      break;
    }
    s.back_to_idle();
    s.frame();
  }
}
BENCHMARK(BM_DrawEndFrame)
    ->ArgNames({"lines", "background"})
    ->Args({120, 0})
    ->Args({555'000, 0})
    ->Args({120, 1})
    ->Args({555'000, 1})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// An idle frame of the mobile settings page, on its list tab (0) or its
// rank tab (1), a phone-sized window.
void BM_MobilePageFrame(benchmark::State& state) {
  kv::set_mobile_layout(true);
  {
    ListApp s(static_cast<std::size_t>(state.range(0)), kv::ListMode::Wheel, false);
    ImGui::GetIO().DisplaySize = ImVec2(400, 720);
    s.app->ui.settings_page = true;
    s.app->ui.tab = static_cast<std::size_t>(state.range(1));
    for (int i = 0; i < 3; ++i) s.frame();
    for (auto _ : state) {
      state.PauseTiming();
      s.frame(&state);
      state.ResumeTiming();
    }
    if (s.app->save.at) state.SkipWithError("an idle frame marked the data changed");
  }
  kv::set_mobile_layout(false);
}
BENCHMARK(BM_MobilePageFrame)
    ->ArgNames({"lines", "tab"})
    ->Args({120, 0})
    ->Args({555'000, 0})
    ->Args({120, 1})
    ->Args({555'000, 1})
    ->Unit(benchmark::kMillisecond);

// ---- the press ----

// `press_start` whole, as Space or the start button calls it.
void BM_Press(benchmark::State& state) {
  const auto mode = state.range(1) ? kv::ListMode::Machine : kv::ListMode::Wheel;
  ListApp s(static_cast<std::size_t>(state.range(0)), mode, state.range(2) != 0);
  for (auto _ : state) {
    kv::press_start(*s.app);
    state.PauseTiming();
    if (!std::holds_alternative<kv::Spinning>(s.app->phase)) {
      state.SkipWithError("the press drew nothing");
      break;
    }
    s.back_to_idle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Press)
    ->ArgNames({"lines", "machine", "records"})
    ->Args({50'000, 0, 0})
    ->Args({50'000, 0, 1})
    ->Args({50'000, 1, 0})
    ->Args({50'000, 1, 1})
    ->Args({555'000, 0, 1})
    ->Unit(benchmark::kMillisecond);

// One edit of the list text made visible, as every keystroke in the editor
// is: the text changes, then `refresh_pot` rebuilds what derives from it.
void BM_RefreshAfterEdit(benchmark::State& state) {
  const auto mode = state.range(1) ? kv::ListMode::Machine : kv::ListMode::Wheel;
  ListApp s(static_cast<std::size_t>(state.range(0)), mode, false);
  std::string& text = s.app->data.lists[0].text;
  for (auto _ : state) {
    state.PauseTiming();
    // Alternately one more and one less name at the end.
    if (text.back() == '\n')
      text += "新來的";
    else
      text.erase(text.size() - 9);
    state.ResumeTiming();
    kv::refresh_pot(*s.app);
  }
}
// The frame after an edit of the list text (the edit itself not timed): the
// frame gives the glyph set the text it may not have seen. The font atlas is
// ImGui's own here, so what is timed is finding that text, not decoding it.
void BM_FrameAfterEdit(benchmark::State& state) {
  ListApp s(static_cast<std::size_t>(state.range(0)), kv::ListMode::Wheel, false);
  std::string& text = s.app->data.lists[0].text;
  for (auto _ : state) {
    state.PauseTiming();
    if (text.back() == '\n')
      text += "新來的";
    else
      text.erase(text.size() - 9);
    kv::refresh_pot(*s.app);
    kv::mark_dirty(*s.app);
    s.frame(&state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FrameAfterEdit)
    ->ArgName("lines")
    ->Arg(120)
    ->Arg(50'000)
    ->Arg(555'000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RefreshAfterEdit)
    ->ArgNames({"lines", "machine"})
    ->Args({50'000, 0})
    ->Args({50'000, 1})
    ->Args({555'000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
