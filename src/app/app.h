// The application object and the operations the runner and the panels call on
// it.
//
// Sections: what the runner hands in each frame and reads back; App; creation;
// notices and saving; the derived state of the current list; the frame hooks;
// the screenshot job.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/confirm.h"
#include "app/launch.h"
#include "audio/engine.h"
#include "import/import_preview.h"
#include "machine/machine.h"
#include "model/derived.h"
#include "model/model.h"
#include "model/text_seen.h"
#include "model/text_util.h"
#include "platform/result.h"
#include "stage/celebration.h"
#include "stage/draw_phase.h"

namespace kv {

class ImportRead;  // import.h

// The input of one frame as the runner saw it (ImGui's io holds the rest).
struct FrameInput {
  double time = 0.0;                 // seconds since the runner started
  std::vector<std::string> dropped;  // files dropped this frame, in order
  int f11_presses = 0;               // repeats included
  bool space_pressed = false;        // a press that is not a key repeat
  bool escape_pressed = false;
  bool back_pressed = false;    // the keyboard's browser-back key
  std::optional<bool> focused;  // absent when the window does not say
};

// One captured frame for the screenshot job: RGBA rows from the top.
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct ScreenshotJob {
  std::string path;
  std::shared_ptr<std::atomic<bool>> done;
  std::shared_ptr<std::atomic<bool>> failed;  // set before `done` when no PNG was written
};

// What the frame asks of the window; the runner carries it out after the frame.
struct WindowRequests {
  std::optional<bool> fullscreen;  // switch full screen on or off
  bool close = false;
  std::optional<ScreenshotJob> capture;  // capture this frame for the job
  std::optional<double> repaint_after;   // seconds; the earliest request wins
  void request_repaint(double seconds) {
    if (!repaint_after || seconds < *repaint_after) repaint_after = seconds;
  }
};

// The field that the mobile page's edit box is editing, while it is open.
struct MobileFieldEdit {
  std::uint32_t list_id = 0;
  std::string field;           // "name", "from", "to", "except", "text", "count", "pn", "pc", "pi"
  std::uint32_t prize_id = 0;  // the rank's id for "pn", "pc" and "pi"; 0 for the others
  std::size_t tab = 0;         // the page tab it was opened from; another tab closes it
  std::string buffer;          // the text typed so far
};

struct App {
  std::optional<double> save_at;
  std::optional<std::size_t> highlighted_cell;
  LaunchOptions launch;
  std::optional<ImportPreview> import_dialog;
  // A file still being read for import on its worker thread (import.h).
  std::shared_ptr<ImportRead> import_read;
  // The question the mobile layout's in-window box is waiting to have answered.
  std::optional<PendingConfirm> pending_confirm;
  SaveData data;
  std::string data_path;
  std::vector<Entry> entries;
  std::vector<Entry> pot;
  std::vector<Entry> wheel_cells;
  // What `entries` and `pot` were built from: refresh_pot rebuilds them only
  // when that changed.
  DerivedInputs derived_from;
  // Goes up each time `pot` is rebuilt; the machine's balls were last loaded
  // from the pot of `balls_pot_version`.
  std::uint64_t pot_version = 0;
  std::optional<std::uint64_t> balls_pot_version;
  // The entries of two tickets or more, counted when `entries` is built.
  std::size_t weighted_entries = 0;
  // Where the current text list's lines start, noted when `entries` is built
  // (the list editor shows a window of a long text from it).
  LineStarts list_lines;
  std::vector<std::size_t> press_records;
  std::string press_prize_name;
  std::string press_prize_text;
  std::uint32_t press_prize_id = 0;
  BallMachine machine;
  std::optional<std::string> notice;
  double notice_until = 20.0;
  std::optional<std::string> machine_winner;
  std::optional<std::string> rename_buffer;
  // The mobile page's edit box: open while present.
  std::optional<MobileFieldEdit> field_edit;
  DrawPhase phase;
  Celebration celebration;
  AudioEngine audio;
  std::shared_ptr<std::atomic<bool>> shot_done = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> shot_failed = std::make_shared<std::atomic<bool>>(false);
  std::size_t remaining = 0;
  double rotation = -0.3;
  double last_tick_at = -9.0;
  double last_click_at = -9.0;
  double now = 0.0;
  std::size_t tab = 0;
  float dt = 0.0f;
  std::uint32_t shot_frame = 0;
  bool saving_enabled = true;
  // False when the data file on disk could not be read safely: writing would
  // destroy it, so saves are refused with a notice instead.
  bool save_allowed = true;
  bool rush = false;
  bool fullscreen = false;
  bool records_all_lists = false;
  bool settings_page = false;
  bool shot_frozen = false;

  // What this frame asks of the window (cleared by the runner each frame).
  WindowRequests window;
  // Whether the window has the focus, as the runner last reported it.
  std::optional<bool> window_focus;
  // The pending save time when the font atlas last looked at the data: an
  // edit moves it, and the edited text may bring characters without glyphs.
  std::optional<double> glyphs_seen_save_at;
  // What of the data the font atlas has been given, so an edit gives it only
  // what changed.
  TextSeen glyphs_seen_text;
};

// ---- creation ----
struct CreationContext {
  void* native_window = nullptr;  // for the title-bar colours
  bool load_fonts = true;         // tests run on ImGui's own font
  bool full_fonts_now = false;    // bake every glyph before the first frame
  int max_texture_size = 8192;
  float pixel_scale = 1.0f;  // the window's pixels per GUI point
  bool start_audio = true;   // start the clip-rendering thread
};

// Prepares the current ImGui context (fonts, theme, sizes), loads the state and
// returns the App. Never fails.
std::unique_ptr<App> create_app(const CreationContext& ctx, LaunchOptions launch,
                                std::string data_path);
// create_app for the runner: running out of memory while it loads the fonts
// (a 20 MB collection, an atlas of tens of MB) is a start-up failure to show
// the user, not a crash.
Result<std::unique_ptr<App>> create_app_or_error(const CreationContext& ctx, LaunchOptions launch,
                                                 std::string data_path);

// The state to start from, with the message to show and whether saving over
// the data file is safe. "--data" that cannot be read falls back to the data
// file itself (its own load may still refuse saving).
struct StartState {
  SaveData data;
  std::optional<std::string> message;
  bool save_allowed = true;
};
StartState load_start_state(const LaunchOptions& launch, const std::string& data_path);

// The overrides of a screenshot run (list, mode, draws per press, muted).
void apply_screenshot_overrides(SaveData& data, const LaunchOptions& launch);

// Text sizes and spacing of the layout into the current style.
void apply_text_sizes(bool mobile);

// ---- notices and saving ----
inline constexpr double kNoticeSeconds = 7.0;
inline constexpr double kSaveDelay = 0.8;

void set_notice(App& app, std::string text);
// Marks an edit: the data file is written kSaveDelay seconds after the last one.
void mark_dirty(App& app);
// Writes the data file at once (when saving is on); clears the pending save.
Status save_now(App& app);

// Hands the text of the data the font atlas has not been given yet to it (new
// characters get glyphs).
void note_data_text(App& app);

// ---- derived state of the current list ----
// Brings `entries`, `pot`, the machine's balls and `wheel_cells` up to date
// with the current list and its records. The entries and the pot are rebuilt
// only when what they are built from changed; the balls and the wheel's
// sample are drawn afresh every time.
void refresh_pot(App& app);
// Only the pot, after a draw added its record: the balls and the wheel stay
// as the show left them.
void refresh_pot_after_draw(App& app);

// A dropped or chosen file for import: opens the import dialog or shows why
// it cannot be used.
void handle_dropped_file(App& app, const std::string& path);

// ---- frame hooks ----
// The whole frame, between ImGui::NewFrame and ImGui::Render.
void update(App& app, const FrameInput& input);
// The second per-frame hook: asks for the next frame.
void schedule_repaint(App& app);
// The exit hook: writes the data file when a save is pending; a failure is
// shown in a message box, the window being gone.
void on_exit(App& app);

// Whether anything on the stage moves (the draw, celebrations).
bool something_moves(const App& app);

// ---- screenshot run ----
inline constexpr double kShotFps = 30.0;
void screenshot_steps(App& app);
// Writes the image as PNG to the job's path and sets `done`; on failure sets
// `failed` and prints "截圖存檔失敗：{}" to standard error.
void save_screenshot_png(const ScreenshotJob& job, const CapturedImage& image);
// The PNG bytes of an RGBA image; an error when the pixel count is wrong.
Result<std::string> encode_png(const CapturedImage& image);

}  // namespace kv
