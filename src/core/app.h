// The application object and the operations the panels, the stage and the
// frame call on it. Nothing here paints: the interface above (src/app) creates
// the App, runs its frames and shows it.
//
// Sections: what the frame reads back; App; the start state; notices and
// saving; the derived state of the current list.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/engine.h"
#include "core/celebration.h"
#include "core/confirm.h"
#include "core/draw_phase.h"
#include "core/launch.h"
#include "core/save_writer.h"
#include "import/import_preview.h"
#include "machine/machine.h"
#include "model/derived.h"
#include "model/model.h"
#include "model/text_seen.h"
#include "model/text_util.h"
#include "platform/result.h"

namespace kv {

class ImportRead;  // import.h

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

// The fields of a list that the mobile page's edit box edits.
enum class MobileField : std::uint8_t {
  ListName,
  RangeFrom,
  RangeTo,
  Excluded,  // the numbers left out of the range
  Text,      // the entries, one a line
  PerPress,
  RankName,
  RankPlaces,
  Prize,
};

// One field of one list: `prize_id` is the rank's id for the rank fields
// (RankName, RankPlaces, Prize), 0 for the others.
struct MobileFieldKey {
  std::uint32_t list_id = 0;
  MobileField field = MobileField::ListName;
  std::uint32_t prize_id = 0;

  bool operator==(const MobileFieldKey&) const = default;
};

// The field that the mobile page's edit box is editing, while it is open.
struct MobileFieldEdit {
  MobileFieldKey key;
  std::size_t tab = 0;  // the page tab it was opened from; another tab closes it
  std::string buffer;   // the text typed so far
  std::string refused;  // why the last value confirmed was refused
};

// ---- App ----
// When the data file is written.
struct SaveState {
  std::optional<double> at;  // a pending save's time on the App clock (mark_dirty)
  bool enabled = true;       // off for a screenshot run
  // False when the data file on disk could not be read safely: writing would
  // destroy it, so saves are refused with a notice instead.
  bool allowed = true;
  // Writes that failed in a row. A failed save stays pending and is tried
  // again, a little later each time (save_retry_delay).
  int failures = 0;
  // Saves are written by `writer` beside the frames (the program's window
  // sets this); otherwise, and when no thread can be had, on the spot.
  bool background = false;
  SaveWriter writer;
};

// The message in the stage's notice box.
struct Notice {
  std::optional<std::string> text;
  double until = 20.0;  // App clock seconds
  // The notice's time is counted from the next frame's clock: the frame that
  // set it may have waited for seconds on a dialog or a box after its clock
  // was read, and the notice would be gone before anyone saw it.
  bool starts_next_frame = false;
};

// What refresh_pot keeps of the current list.
struct DerivedState {
  std::vector<Entry> entries;
  std::vector<Entry> pot;
  // The entries of two tickets or more, counted when `entries` is built.
  std::size_t weighted_entries = 0;
  // Where the current text list's lines start, noted when `entries` is built
  // (the list editor shows a window of a long text from it).
  LineStarts list_lines;
  // What `entries` and `pot` were built from: refresh_pot rebuilds them only
  // when that changed.
  DerivedInputs inputs;
  // Goes up each time `pot` is rebuilt.
  std::uint64_t pot_version = 0;
};

// The press under way (or the last one, while its results show).
struct PressState {
  std::vector<std::size_t> records;  // indexes of its records in the data
  std::string prize_name;
  std::string prize_text;
  std::uint32_t prize_id = 0;
  std::size_t remaining = 0;    // draws still to come
  bool rush = false;            // "全部揭曉": the rest without pauses and small sounds
  double last_click_at = -9.0;  // the last tick or ball click, so they keep apart
};

// The wheel as the stage shows it.
struct WheelState {
  std::vector<Entry> cells;  // a sample of the pot, or the draw's cells
  double rotation = -0.3;
  std::optional<std::size_t> highlighted_cell;  // the winner's, after a draw
  double last_tick_at = -9.0;                   // the pointer kicks at each tick
};

// The ball machine as the stage shows it.
struct MachineState {
  BallMachine sim;
  std::optional<std::string> winner;  // the last draw's, shown in the outlet
  // The `pot_version` of the pot the balls were last loaded from.
  std::optional<std::uint64_t> pot_version;
};

// A file being imported.
struct ImportState {
  std::optional<ImportPreview> dialog;  // the import dialog, open while present
  // A file still being read on its worker thread (import.h).
  std::shared_ptr<ImportRead> read;
};

// What the interface shows besides the stage.
struct InterfaceState {
  std::size_t tab = 0;  // the desktop tab, or the mobile page's
  bool fullscreen = false;
  bool settings_page = false;  // the mobile settings page is open
  bool records_all_lists = false;
  std::optional<std::string> rename_buffer;  // the list name being edited
  // The mobile page's edit box: open while present.
  std::optional<MobileFieldEdit> field_edit;
  // Whether the window has the focus, as the runner last reported it.
  std::optional<bool> window_focus;
  // The pending save time when the font atlas last looked at the data: an
  // edit moves it, and the edited text may bring characters without glyphs.
  std::optional<double> glyphs_seen_save_at;
  // What of the data the font atlas has been given, so an edit gives it only
  // what changed.
  TextSeen glyphs_seen_text;
};

// A screenshot run's progress.
struct ShotState {
  std::uint32_t frame = 0;  // frames made so far: the clock is frame / kShotFps
  bool frozen = false;      // the clock stays put
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
};

struct App {
  LaunchOptions launch;
  SaveData data;
  std::string data_path;
  SaveState save;
  double now = 0.0;  // the App clock, seconds
  float dt = 0.0f;   // since the last frame, at most 0.1
  Notice notice;
  DerivedState derived;
  DrawPhase phase;
  PressState press;
  WheelState wheel;
  MachineState machine;
  Celebration celebration;
  AudioEngine audio;
  ImportState importing;
  // The question the mobile layout's in-window box is waiting to have answered.
  std::optional<PendingConfirm> pending_confirm;
  InterfaceState ui;
  ShotState shot;
  // What this frame asks of the window (cleared by the runner each frame).
  WindowRequests window;
};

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

// ---- notices and saving ----
inline constexpr double kNoticeSeconds = 7.0;
inline constexpr double kSaveDelay = 0.8;

// Shows `text` for kNoticeSeconds, counted from the next frame
// (start_notice_time).
void set_notice(App& app, std::string text);
// Called by each frame once its clock is read: starts the time of a notice
// set since the last frame.
void start_notice_time(App& app);
// Text about to be shown (a notice, an import's source) is offered to the
// interface, whose font atlas then bakes the characters it lacks; the
// interface installs the sink when it creates the App.
using TextSink = void (*)(std::string_view text);
void set_text_sink(TextSink sink);
void offer_text(std::string_view text);
// Marks an edit of `data` (every edit goes through here): the data file is
// written kSaveDelay seconds after the last one.
void mark_dirty(App& app);
// Writes the data file at once (when saving is on) and clears the pending
// save; a write that fails leaves it pending, to be tried again after
// save_retry_delay. With `background` on, the state is handed to the writer
// and the outcome comes in a later frame (take_save_outcome); while the
// writer is still busy with the last save, this one stays pending and
// starts as soon as that has ended.
Status save_now(App& app);
// Takes the outcome of a background write that has ended (a failure keeps
// the save pending, as for a write on the spot). Each frame calls it.
void take_save_outcome(App& app);
// Waits for a background write under way and takes its outcome.
void finish_save(App& app);
// How long after its `failures`-th failure in a row a save is tried again:
// one second, doubling up to half a minute.
double save_retry_delay(int failures);

// ---- derived state of the current list ----
// Brings `derived`, the machine's balls and the wheel's cells up to date with
// the current list and its records. The entries and the pot are rebuilt
// only when what they are built from changed; the balls and the wheel's
// sample are drawn afresh every time.
void refresh_pot(App& app);
// Only the pot, after a draw added its record: the balls and the wheel stay
// as the show left them.
void refresh_pot_after_draw(App& app);

// A dropped or chosen file for import: opens the import dialog or shows why
// it cannot be used.
void handle_dropped_file(App& app, const std::string& path);

// Whether anything on the stage moves (the draw, celebrations).
bool something_moves(const App& app);

}  // namespace kv
