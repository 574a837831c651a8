// The App's side of importing a list: a dropped or chosen file, the clipboard,
// the import dialog's window, and writing the chosen entries into the current
// list. `handle_dropped_file` is declared with the App (app.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "import/sheet_text.h"

namespace kv {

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

// The window "匯入名單" for this frame while the dialog is open; drops the
// preview once the dialog is done.
void show_import_dialog(App& app);

}  // namespace kv
