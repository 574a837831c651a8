// The App's side of importing a list: a dropped or chosen file, the clipboard,
// and writing the chosen entries into the current list. `handle_dropped_file`
// is declared with the App (app.h); the dialog's window is the interface's
// (app/import_window.h).
//
// A file is read on a worker thread: a 30 MB workbook takes seconds, and the
// window keeps painting meanwhile. The frame polls the read and opens the
// dialog (or shows the notice) once it is done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "import/import_source.h"
#include "import/sheet_text.h"

namespace kv {

// handle_dropped_file with the workbook readers to use (tests hand in slow or
// failing ones). While another file is still being read the new one is not
// read: the notice says which file is still being read.
void start_import_read(App& app, const std::string& path, const WorkbookReaders& readers);

// Whether a file is still being read for import, or waits, read, for the end
// of a draw.
bool import_reading(const App& app);

// The frame's look at the read: once it is done, the dialog opens on the file
// or its notice is shown, as a read on the spot would have done; while it
// goes on, the notice that the file is being read stays up. A dialog waits
// for the end of a draw (the result card closed): during one it could import
// nothing and would cover the card.
void poll_import_read(App& app);

// Waits for the read and then polls it: the screenshot run wants the dialog
// in the frame that named the file.
void finish_import_read(App& app);

// Opens the import dialog on a new source, replacing one already open. For a
// workbook `text` is the first sheet's; the dialog opens on the likeliest sheet.
void open_import_preview(App& app, std::string source_name, std::string text,
                         std::vector<Sheet> sheets);

// The list tab's "貼上名單": the dialog on the clipboard's text, or the notice
// "剪貼簿裡沒有文字".
void paste_from_clipboard(App& app);

// Writes `base` plus the entries (one per line) into the current list, which
// becomes a text list; refreshes the pot, schedules the save, shows
// "已匯入 {} 筆" and clears `open`. Does nothing while a draw is under way or
// when there is nothing to import, so no list changes mid-draw.
void apply_imported_names(const std::vector<std::string>& entries, bool& open, App& app,
                          std::string_view base);

}  // namespace kv
