// Creating the App, notices, saving and the current list's derived state.
//
// Sections: the layout flag; the start state; creation; notices and saving;
// derived state. Importing lives in import.cpp.
#include "app/app.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "app/fonts.h"
#include "app/ui_text.h"
#include "kv_theme/theme.h"
#include "machine/wheel_cells.h"
#include "model/data_file.h"
#include "model/entries.h"
#include "model/pot.h"
#include "platform/platform.h"

namespace kv {

// ---- the layout flag ----
namespace {
bool g_mobile_layout = false;
}
bool mobile_layout() { return g_mobile_layout; }
void set_mobile_layout(bool on) { g_mobile_layout = on; }

// ---- the start state ----
namespace {

// The state a run starts from when no "--data" file is named (or it failed).
StartState standard_state(const LaunchOptions& launch, const std::string& data_path) {
  StartState s;
  if (launch.shot) {
    s.data = default_save_data();
    return s;
  }
  LoadedData loaded = load_data_file(data_path);
  s.data = std::move(loaded.data);
  s.message = std::move(loaded.message);
  s.save_allowed = loaded.save_allowed;
  return s;
}

std::string file_name_of(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

StartState load_start_state(const LaunchOptions& launch, const std::string& data_path) {
  if (!launch.data) return standard_state(launch, data_path);
  // A "--data" file that cannot be used must not turn into the default lists,
  // which the first save would then write over the real data file: say what
  // went wrong and start from the real data file instead.
  std::optional<std::string> failure;
  if (!platform().path_exists(*launch.data)) {
    failure = "「" + file_name_of(*launch.data) + "」讀不到：找不到這個檔案，改用平常的存檔";
  } else {
    LoadedData loaded = load_data_file(*launch.data);
    if (!loaded.message) {
      StartState s;
      s.data = std::move(loaded.data);
      return s;
    }
    failure = *loaded.message + "；改用平常的存檔";
  }
  StartState s = standard_state(launch, data_path);
  s.message = s.message ? *failure + "。" + *s.message : *failure;
  return s;
}

void apply_screenshot_overrides(SaveData& data, const LaunchOptions& launch) {
  if (!launch.shot) return;
  if (!data.lists.empty()) {
    data.current = std::min<std::uint64_t>(launch.list, data.lists.size() - 1);
    DrawList& list = data.lists[static_cast<std::size_t>(data.current)];
    if (launch.machine) list.mode = ListMode::Machine;
    if (launch.count > 0) list.per_press = launch.count;
  }
  data.muted = true;
}

void apply_text_sizes(bool mobile) {
  ImGuiStyle& style = ImGui::GetStyle();
  style.ItemSpacing = ImVec2(7, 6);
  // ImGui's widget height is the text size plus twice the vertical padding:
  // 15 + 2 × 5.5 = 26 on the desktop, 15 + 2 × 10.5 = 36 on a phone.
  style.FramePadding = mobile ? ImVec2(10, 10.5f) : ImVec2(9, 5.5f);
  style.WindowPadding = ImVec2(0, 0);
  style.WindowRounding = 0;
  style.FrameRounding = 3;
  style.PopupRounding = 3;
}

// ---- creation ----
namespace {

std::string data_text_for_glyphs(const SaveData& data) {
  std::string out;
  for (const auto& l : data.lists) {
    out += l.name;
    out += l.text;
    for (const auto& p : l.prizes) out += p.name + p.prize;
  }
  for (const auto& r : data.records) out += r.list_name + r.prize_name + r.winner + r.prize;
  return out;
}

}  // namespace

void note_data_text(const SaveData& data) { note_text(data_text_for_glyphs(data)); }

std::unique_ptr<App> create_app(const CreationContext& ctx, LaunchOptions launch,
                                std::string data_path) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Space must act on the draw, not press whatever button has the focus.
  io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);

  StartState start = load_start_state(launch, data_path);
  apply_screenshot_overrides(start.data, launch);

  if (ctx.load_fonts) {
    FontOptions fo;
    fo.full_range_now = ctx.full_fonts_now;
    fo.max_texture_size = ctx.max_texture_size;
    init_ui_fonts(std::string(kUiText) + data_text_for_glyphs(start.data), fo);
  }

  register_extra_theme();
  set_current_theme(startup_theme_index());
  apply_theme_to_style();
  apply_text_sizes(mobile_layout());
  if (ctx.native_window) apply_title_bar_theme(ctx.native_window);

  auto app = std::make_unique<App>();
  if (ctx.start_audio) start_clip_rendering(app->audio);
  app->launch = std::move(launch);
  app->data = std::move(start.data);
  app->data_path = std::move(data_path);
  app->notice = std::move(start.message);
  app->notice_until = 20.0;
  app->save_allowed = start.save_allowed;
  app->saving_enabled = !app->launch.shot.has_value();
  app->tab = static_cast<std::size_t>(app->launch.tab);
  app->fullscreen = app->launch.full;
  app->settings_page = app->launch.page;

  apply_volume(app->audio, app->data.volume, app->data.muted);
  refresh_pot(*app);
  return app;
}

// ---- notices and saving ----
void set_notice(App& app, std::string text) {
  note_text(text);
  app.notice = std::move(text);
  app.notice_until = app.now + kNoticeSeconds;
}

void mark_dirty(App& app) { app.save_at = app.now + kSaveDelay; }

Status save_now(App& app) {
  app.save_at.reset();
  if (!app.saving_enabled) return {};
  if (!app.save_allowed) {
    set_notice(app, "原本的存檔讀不出來，為了不蓋掉它，這次的變更不會存檔，請先匯出紀錄");
    return Error{"存檔已停用", 0};
  }
  Status s = write_data_file(app.data, app.data_path);
  if (!s.ok()) {
    std::string what = s.error().message;
    if (s.error().code != 0) what += "，錯誤碼 " + std::to_string(s.error().code);
    set_notice(app, "存檔失敗（" + what + "），紀錄還在畫面上，請先匯出");
  }
  return s;
}

// ---- derived state ----
namespace {

// Rebuilds the entries when the list's text or number range changed; returns
// whether it did.
bool refresh_entries(App& app, const DrawList* list) {
  if (list != nullptr && app.derived_from.same_entries(*list)) return false;
  if (list == nullptr) {
    app.entries.clear();
    app.list_lines = LineStarts{};
    app.derived_from.forget();
  } else {
    app.entries = build_entries(*list);
    app.list_lines = LineStarts(list->text);
    app.derived_from.note_entries(*list);
  }
  app.weighted_entries = static_cast<std::size_t>(std::count_if(
      app.entries.begin(), app.entries.end(), [](const Entry& e) { return e.weight >= 2; }));
  return true;
}

void refresh_pot_of_entries(App& app, bool entries_changed) {
  if (!entries_changed && app.derived_from.same_pot(app.data)) return;
  app.pot = build_pot(app.data, app.entries);
  app.derived_from.note_pot(app.data);
  ++app.pot_version;
}

}  // namespace

void refresh_pot(App& app) {
  const DrawList* list = current_list(app.data);
  refresh_pot_of_entries(app, refresh_entries(app, list));
  app.highlighted_cell.reset();
  app.machine_winner.reset();
  if (list && list->mode == ListMode::Machine) {
    // Balls only ever come from the pot and leave it one by one during a
    // show, so while the pot stays the same they all still belong to it.
    load_machine_balls(app.machine, app.pot, app.balls_pot_version == app.pot_version);
    app.balls_pot_version = app.pot_version;
  }
  app.wheel_cells = sample_wheel_cells(app.pot, false, 0);
}

void refresh_pot_after_draw(App& app) { refresh_pot_of_entries(app, false); }

}  // namespace kv
