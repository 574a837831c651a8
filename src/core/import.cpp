// Importing a list into the App.
//
// Sections: sources and the read on the worker; applying an import. The
// dialog's window is the interface's (app/import_window.cpp).
#include "core/import.h"

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "import/import_source.h"
#include "model/pot.h"

namespace kv {

// ---- sources ----
namespace {

std::string in_quotes(std::string_view file_name) { return "「" + std::string(file_name) + "」"; }

// What the worker hands back: the dialog's preview, or the notice.
struct ReadOutcome {
  std::optional<ImportPreview> preview;
  std::string notice;
  std::string chars;  // the preview's characters for the font (import_preview_chars)
};

ReadOutcome preview_outcome(ImportPreview preview) {
  ReadOutcome out;
  out.chars = import_preview_chars(preview);
  out.preview = std::move(preview);
  return out;
}

// Reading, decoding and the workbook readers, and the preview's first guesses:
// nothing here touches the App or ImGui, so it runs on the worker.
ReadOutcome read_for_import(const std::string& path, const WorkbookReaders& readers) {
  ReadOutcome out;
  try {
    ImportSourceResult result = read_import_source(path, readers);
    if (!result.ok()) {
      out.notice = std::move(result.notice);
      return out;
    }
    ImportSource& src = *result.source;
    out = preview_outcome(
        make_import_preview(std::move(src.name), std::move(src.text), std::move(src.sheets)));
  } catch (const std::bad_alloc&) {
    // The readers' own failures are notices already; only the memory for the
    // file's text and its preview is left to run out here.
    out = ReadOutcome{};
    out.notice = read_error_message(import_file_name(path), "記憶體不足");
  } catch (...) {
    out = ReadOutcome{};
    out.notice = in_quotes(import_file_name(path)) + "內容已損壞，讀不出來";
  }
  return out;
}

}  // namespace

// The worker and the frame share `Shared`; the App owns the rest. A program
// closed mid-read lets the worker run out on its own (it holds its share),
// rather than wait seconds for a file nobody will see.
class ImportRead {
 public:
  struct Shared {
    std::atomic<bool> done{false};
    ReadOutcome outcome;  // written before `done` is set
  };

  std::string file_name;
  std::string notice;  // the notice this read put up, while it is still shown
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::thread worker;

  ImportRead() = default;
  ImportRead(const ImportRead&) = delete;
  ImportRead& operator=(const ImportRead&) = delete;
  ~ImportRead() {
    if (!worker.joinable()) return;
    if (shared->done.load(std::memory_order_acquire))
      worker.join();
    else
      worker.detach();
  }
};

namespace {

void open_outcome(App& app, ReadOutcome outcome) {
  if (!outcome.preview) {
    if (outcome.notice.empty()) outcome.notice = "記憶體不足，讀不出這個檔案";
    set_notice(app, std::move(outcome.notice));
    return;
  }
  // The preview shows the source's own characters: the font atlas needs them.
  offer_text(outcome.chars);
  app.importing.dialog = std::move(outcome.preview);
}

void open_source(App& app, ImportSourceResult result) {
  if (!result.ok()) {
    set_notice(app, std::move(result.notice));
    return;
  }
  ImportSource& src = *result.source;
  open_import_preview(app, std::move(src.name), std::move(src.text), std::move(src.sheets));
}

// A second source while a file is being read is turned away with a notice:
// letting it in would open one dialog and then replace it with the other.
bool busy_reading(App& app) {
  if (!import_reading(app)) return false;
  app.importing.read->notice =
      "還在讀" + in_quotes(app.importing.read->file_name) + "，請等它讀完再匯入別的名單";
  set_notice(app, app.importing.read->notice);
  return true;
}

}  // namespace

void open_import_preview(App& app, std::string source_name, std::string text,
                         std::vector<Sheet> sheets) {
  open_outcome(app, preview_outcome(make_import_preview(std::move(source_name), std::move(text),
                                                        std::move(sheets))));
}

void start_import_read(App& app, const std::string& path, const WorkbookReaders& readers) {
  if (busy_reading(app)) return;
  auto read = std::make_shared<ImportRead>();
  read->file_name = import_file_name(path);
  bool on_the_spot = false;
  try {
    read->worker = std::thread([shared = read->shared, path, readers] {
      try {
        shared->outcome = read_for_import(path, readers);
      } catch (...) {
        // Out of memory for the notice itself: the frame words one.
      }
      shared->done.store(true, std::memory_order_release);
    });
  } catch (...) {
    // No thread to be had: read on the spot, as a frame that waits, and
    // hand it to the frame's poll as a read already done.
    read->shared->outcome = read_for_import(path, readers);
    read->shared->done.store(true, std::memory_order_release);
    on_the_spot = true;
  }
  app.importing.read = std::move(read);
  if (on_the_spot) poll_import_read(app);
}

bool import_reading(const App& app) { return app.importing.read != nullptr; }

void poll_import_read(App& app) {
  if (!app.importing.read) return;
  ImportRead& read = *app.importing.read;
  const bool ours = !read.notice.empty() && app.notice.text == read.notice;
  if (!read.shared->done.load(std::memory_order_acquire)) {
    // Shown from the second frame on, so a small file opens without a flash;
    // kept up however long the read takes, unless another notice took over.
    if (read.notice.empty()) {
      read.notice = "正在讀取" + in_quotes(read.file_name) + "，請稍候…";
      set_notice(app, read.notice);
    } else if (ours) {
      app.notice.until = app.now + kNoticeSeconds;
    }
    return;
  }
  // A dialog opened mid-draw could import nothing and would cover the result
  // card: the finished read waits until the draw is over and the card closed.
  if (read.shared->outcome.preview && draw_running(app.phase)) return;
  ReadOutcome outcome = std::move(read.shared->outcome);
  app.importing.read.reset();
  if (ours) app.notice.text.reset();
  open_outcome(app, std::move(outcome));
}

void finish_import_read(App& app) {
  if (!app.importing.read) return;
  if (app.importing.read->worker.joinable()) app.importing.read->worker.join();
  poll_import_read(app);
}

void handle_dropped_file(App& app, const std::string& path) {
  start_import_read(app, path, workbook_readers());
}

void paste_from_clipboard(App& app) {
  if (busy_reading(app)) return;
  open_source(app, clipboard_import_text());
}

// ---- applying an import ----
void apply_imported_names(const std::vector<std::string>& entries, bool& open, App& app,
                          std::string_view base) {
  if (draw_running(app.phase) || entries.empty()) return;
  DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  list->text = imported_list_text(base, entries);
  list->use_numbers = false;
  refresh_pot(app);
  mark_dirty(app);
  set_notice(app, "已匯入 " + std::to_string(entries.size()) + " 筆");
  open = false;
}

}  // namespace kv
