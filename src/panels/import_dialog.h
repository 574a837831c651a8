// The content of the import window "匯入名單": where the list comes from, how
// to read it (sheet, shape, column, second column, header rows, duplicates),
// what would be imported, and the buttons that import it.
//
// The dialog edits the ImportPreview it is handed and reports the button the
// user pressed; it never touches the lists itself. The App shows it in its own
// window each frame and carries out the import, so this library stays below
// the App and holds no state of its own.
//
// Sections: what the App hands in; the whole dialog; its rows; the combo lists;
// the preview; the texts and choices behind the widgets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_preview.h"

namespace kv {

inline constexpr std::size_t kMaxHeaderRows = 50;
inline constexpr std::size_t kSheetNameChars = 16;
inline constexpr std::size_t kColumnTitleChars = 10;
inline constexpr std::size_t kPreviewEntryChars = 26;

// ---- what the App hands in ----
struct ImportDialogFrame {
  float width = 0.0f;              // width of the area available to windows
  float height = 0.0f;             // its height
  float combo_width = 190.0f;      // every combo box: 190 on the desktop, 150 on mobile
  bool mobile = false;             // the touch-sized layout
  bool can_import = true;          // no draw is under way
  float max_window_height = 0.0f;  // the dialog window's height limit; 0: none
};

// The button pressed this frame.
enum class ImportAction { None, Replace, Append, Cancel };

// ---- the whole dialog ----
// The fixed width of the dialog's content: min(W - 40, 460).
float import_dialog_content_width(float screen_width);
// The preview's greatest height: 220 on the desktop; on mobile, where it sits
// below the buttons, min(max(H - 480, 80), 220).
float import_preview_height(const ImportDialogFrame& frame);

// The whole content, inside the window the caller has begun.
ImportAction import_dialog_ui(const ImportDialogFrame& frame, ImportPreview& preview);

// ---- rows ----
// True when another sheet was chosen (the preview was refreshed for it).
bool import_sheet_combo(ImportPreview& preview, float combo_width);
void import_split_mode(ImportPreview& preview);
void import_column_combo(ImportPreview& preview, float combo_width);
void import_second_column_combo(ImportPreview& preview, float combo_width);
void import_header_rows(ImportPreview& preview, bool mobile);
void import_dedupe(ImportPreview& preview);
ImportAction import_apply_buttons(const ImportPreview& preview, bool can_import);

// ---- the combo lists (inside an open combo) ----
void import_sheet_items(ImportPreview& preview);
void import_column_items(ImportPreview& preview);
void import_second_column_items(ImportPreview& preview);

// ---- the preview ----
void import_preview_frame(const std::vector<std::string>& entries, float height, float width);
void import_preview_scroll(const std::vector<std::string>& entries, float height, float width);
void import_preview_row(std::size_t index, std::string_view entry);

// ---- the texts and choices behind the widgets ----
// "第 {} 欄　{}": the 1-based column and its title cut to 10 characters (empty
// when there is no such title).
std::string import_column_label(std::size_t column, const std::vector<std::string>& titles);
// "{}　{}": the 1-based entry number and the entry cut to 26 characters.
std::string import_preview_row_text(std::size_t index, std::string_view entry);
// Switches to sheet `index` and makes fresh guesses for it; false when it is
// already the chosen one (or out of range).
bool select_import_sheet(ImportPreview& preview, std::size_t index);
// Whether a change of choices alters what would be imported: the column counts
// only while the text was read as a table.
bool import_choices_changed(const ImportOptions& before, const ImportOptions& after);
// The titles and entries under the current choices; the guesses, the column
// count and the sheet stay as they are.
void refresh_import_entries(ImportPreview& preview);

}  // namespace kv
