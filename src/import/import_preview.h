// The state of the open import dialog: the source's text (or the chosen
// sheet's), the first guesses of shape, column and header rows, and what would
// be imported now. The App holds it while the dialog is open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/sheet_text.h"
#include "import/table.h"

namespace kv {

inline constexpr std::size_t kMaxImportColumns = 60;

struct ImportPreview {
  ImportOptions options;
  std::string source_name;                 // the file name, or "剪貼簿"
  std::string text;                        // the text being imported
  std::vector<Sheet> sheets;               // a workbook's sheets; empty for text
  std::vector<std::string> column_titles;  // cells of the header row (or the first row)
  std::vector<std::string> entries;        // what would be imported now
  std::size_t column_count = 1;            // columns offered: the longest row, at most 60
  std::size_t sheet_index = 0;
  std::size_t duplicates = 0;
};

// The sheet most likely to hold the list: one with a header cell before one
// without, then the one with the most lines, then the first.
std::size_t choose_import_sheet(const std::vector<Sheet>& sheets);

// A preview of a new source: for a workbook the chosen sheet's text replaces
// `text`. Refreshed before it is returned.
ImportPreview make_import_preview(std::string source_name, std::string text,
                                  std::vector<Sheet> sheets);

// Recomputes the guesses (shape, column, header rows, titles) and the entries
// from `text` and `sheets`; `dedupe` and `sheet_index` stay.
void refresh_import_preview(ImportPreview& preview);

// Each character beyond ASCII that the preview may show (its source name, its
// text, every sheet's name and text) once, in UTF-8, ill-formed bytes as
// U+FFFD: all the font needs of them. A workbook's texts whole run to hundreds
// of megabytes, too much to hand the font on the UI thread.
std::string import_preview_chars(const ImportPreview& preview);

// The list text after an import: the base text, a line break when it does not
// already end with one, and the entries one per line.
std::string imported_list_text(std::string_view base, const std::vector<std::string>& entries);

}  // namespace kv
