// Creating the App, notices, saving and the current list's derived state.
//
// Sections: the layout flag; the start state; creation; notices and saving;
// derived state. Importing lives in import.cpp.
#include "app/app.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "app/fonts.h"
#include "app/ui_text.h"
#include "kv_theme/theme.h"
#include "machine/wheel_cells.h"
#include "model/data_file.h"
#include "model/entries.h"
#include "model/pot.h"
#include "platform/platform.h"
#include "stage/glyph_cache.h"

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

std::string full_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path_from_utf8(path), ec);
  return ec ? path : path_to_utf8(full);
}

// The first free name a bad file is moved to (see load_data_file).
std::string first_free_aside_name(const std::string& path) {
  std::string name = replace_extension(path, "壞檔.txt");
  for (int n = 2; platform().path_exists(name); ++n)
    name = replace_extension(path, "壞檔" + std::to_string(n) + ".txt");
  return name;
}

// Why the "--data" file cannot be used, or nothing (and its state) when it can.
std::optional<std::string> load_data_option(const std::string& path, StartState& out) {
  // Read first for the system's own reason; load_data_file would only say
  // "nothing there" or speak of the standard data file.
  FileRead read = platform().read_file(path, kMaxDataFileBytes);
  if (!read.ok) return read.failure.error.message;
  read.bytes = std::string();
  const std::string aside = first_free_aside_name(path);
  LoadedData loaded = load_data_file(path);
  if (!loaded.message) {
    out.data = std::move(loaded.data);
    return std::nullopt;
  }
  if (!platform().path_exists(path) && platform().path_exists(aside))
    return path + " 不是有效的存檔，原檔已改名為 " + aside;
  return path + " 不是有效的存檔";
}

}  // namespace

StartState load_start_state(const LaunchOptions& launch, const std::string& data_path) {
  if (!launch.data) return standard_state(launch, data_path);
  // A "--data" file that cannot be used must not turn into the default lists,
  // which the first save would then write over the real data file: say what
  // went wrong and start from the real data file instead, in one message.
  StartState chosen;
  std::optional<std::string> failure = load_data_option(full_path(*launch.data), chosen);
  if (!failure) return chosen;
  const bool standard_exists = !launch.shot && platform().path_exists(data_path);
  StartState s = standard_state(launch, data_path);
  std::string text = "「--data」指定的檔案不能用（" + *failure + "）";
  if (s.message)
    text += "；改載入平常的存檔時：" + *s.message;
  else if (standard_exists)
    text += "，已改為載入平常的存檔 " + data_path;
  else
    text += "，已改用預設名單";
  s.message = std::move(text);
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
  // Popups, tooltips, the confirm box and the import dialog keep their content
  // off their outline; the panels set their own margins and square corners.
  style.WindowPadding = ImVec2(8, 8);
  style.WindowRounding = 6;
  style.FrameRounding = 3;
  style.PopupRounding = 6;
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

void note_data_text(App& app) {
  for (std::string_view text : app.glyphs_seen_text.news(app.data)) note_text(text);
}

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
    fo.pixel_scale = ctx.pixel_scale;
    init_ui_fonts(std::string(kUiText) + data_text_for_glyphs(start.data), fo);
  }

  set_stage_pixel_scale(ctx.pixel_scale);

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
  // The atlas was built with all of the data's text.
  app->glyphs_seen_text.news(app->data);
  return app;
}

Result<std::unique_ptr<App>> create_app_or_error(const CreationContext& ctx, LaunchOptions launch,
                                                 std::string data_path) {
  try {
    return create_app(ctx, std::move(launch), std::move(data_path));
  } catch (const std::bad_alloc&) {
    return Error{"記憶體不足，字型載入失敗；請關掉其他程式再試一次", 0};
  }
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
