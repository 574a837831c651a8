// The App's start state, notices, saving and the current list's derived state.
//
// Sections: the layout flag; the start state; notices and saving; derived
// state. Importing lives in import.cpp, the App's creation in the interface
// (app/creation.cpp).
#include "core/app.h"

#include <algorithm>
#include <filesystem>
#include <utility>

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

// ---- notices and saving ----
namespace {
TextSink g_text_sink = nullptr;
}
void set_text_sink(TextSink sink) { g_text_sink = sink; }
void offer_text(std::string_view text) {
  if (g_text_sink) g_text_sink(text);
}

void set_notice(App& app, std::string text) {
  offer_text(text);
  app.notice.text = std::move(text);
  app.notice.until = app.now + kNoticeSeconds;
  app.notice.starts_next_frame = true;
}

void start_notice_time(App& app) {
  if (!app.notice.starts_next_frame) return;
  app.notice.starts_next_frame = false;
  if (app.notice.text) app.notice.until = app.now + kNoticeSeconds;
}

void mark_dirty(App& app) { app.save.at = app.now + kSaveDelay; }

double save_retry_delay(int failures) {
  double delay = 1.0;
  for (int i = 1; i < failures && delay < 30.0; ++i) delay *= 2.0;
  return std::min(delay, 30.0);
}

namespace {

constexpr std::string_view kSaveFailedStart = "存檔失敗（";

void take_write_outcome(App& app, const Status& s) {
  if (s.ok()) {
    app.save.failures = 0;
    return;
  }
  // The records exist only in memory now: keep the save pending until a
  // write goes through (another program may hold the file for a while). An
  // edit made since may have made it due sooner.
  ++app.save.failures;
  const double retry = app.now + save_retry_delay(app.save.failures);
  app.save.at = app.save.at ? std::min(*app.save.at, retry) : retry;
  std::string what = s.error().message;
  if (s.error().code != 0) what += "，錯誤碼 " + std::to_string(s.error().code);
  // A retry that fails again says so again, but never over another message.
  const bool other_notice = app.notice.text && !app.notice.text->starts_with(kSaveFailedStart);
  if (app.save.failures == 1 || !other_notice)
    set_notice(app, std::string(kSaveFailedStart) + what + "），紀錄還在畫面上，請先匯出");
}

}  // namespace

void take_save_outcome(App& app) {
  if (std::optional<Status> s = app.save.writer.take_if_done()) take_write_outcome(app, *s);
}

void finish_save(App& app) {
  if (std::optional<Status> s = app.save.writer.wait()) take_write_outcome(app, *s);
}

Status save_now(App& app) {
  const std::optional<double> was_due = app.save.at;
  app.save.at.reset();
  if (!app.save.enabled) return {};
  if (!app.save.allowed) {
    set_notice(app, "原本的存檔讀不出來，為了不蓋掉它，這次的變更不會存檔，請先匯出紀錄");
    return Error{"存檔已停用", 0};
  }
  if (app.save.background) {
    take_save_outcome(app);
    if (app.save.writer.busy()) {
      // One write at a time: this one starts in the first frame after the
      // last one has ended, with the state of that moment.
      app.save.at = was_due && *was_due <= app.now ? *was_due : app.now;
      return {};
    }
    // A copy of the state goes to the writer (a retry still due is covered
    // by it); without a thread, the write is made here.
    app.save.at.reset();
    if (app.save.writer.start(app.data, app.data_path)) return {};
  }
  Status s = write_data_file(app.data, app.data_path);
  take_write_outcome(app, s);
  return s;
}

// ---- derived state ----
namespace {

// Rebuilds the entries when the list's text or number range changed; returns
// whether it did.
bool refresh_entries(App& app, const DrawList* list) {
  if (list != nullptr && app.derived.inputs.same_entries(*list)) return false;
  if (list == nullptr) {
    app.derived.entries.clear();
    app.derived.list_lines = LineStarts{};
    app.derived.inputs.forget();
  } else {
    app.derived.entries = build_entries(*list);
    app.derived.list_lines = LineStarts(list->text);
    app.derived.inputs.note_entries(*list);
  }
  app.derived.weighted_entries =
      static_cast<std::size_t>(std::count_if(app.derived.entries.begin(), app.derived.entries.end(),
                                             [](const Entry& e) { return e.weight >= 2; }));
  return true;
}

void refresh_pot_of_entries(App& app, bool entries_changed) {
  if (!entries_changed && app.derived.inputs.same_pot(app.data)) return;
  app.derived.pot = build_pot(app.data, app.derived.entries);
  app.derived.inputs.note_pot(app.data);
  ++app.derived.pot_version;
}

}  // namespace

void refresh_pot(App& app) {
  const DrawList* list = current_list(app.data);
  refresh_pot_of_entries(app, refresh_entries(app, list));
  app.wheel.highlighted_cell.reset();
  app.machine.winner.reset();
  if (list && list->mode == ListMode::Machine) {
    // Balls only ever come from the pot and leave it one by one during a
    // show, so while the pot stays the same they all still belong to it.
    load_machine_balls(app.machine.sim, app.derived.pot,
                       app.machine.pot_version == app.derived.pot_version);
    app.machine.pot_version = app.derived.pot_version;
  }
  app.wheel.cells = sample_wheel_cells(app.derived.pot, false, 0);
}

void refresh_pot_after_draw(App& app) { refresh_pot_of_entries(app, false); }

bool something_moves(const App& app) {
  return draw_running(app.phase) || celebration_active(app.celebration);
}

}  // namespace kv
