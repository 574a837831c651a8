// Bringing a list in from a file or the clipboard, as far as one text (or one
// text per workbook sheet), or the notice that says why the source cannot be
// used. The App opens the import dialog with the result or shows the notice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "platform/result.h"

namespace kv {

inline constexpr std::uint64_t kMaxTextFileBytes = 8ull << 20;       // 8,388,608
inline constexpr std::uint64_t kMaxWorkbookFileBytes = 30ull << 20;  // 31,457,280
inline constexpr std::size_t kMaxClipboardUnits = 8'000'000;
// The Windows error of a file held open by another program (sharing violation).
inline constexpr int kSharingViolation = 32;

inline constexpr std::string_view kClipboardSourceName = "剪貼簿";

// The reader of each workbook format; tests hand in their own.
struct WorkbookReaders {
  using Reader = Result<Workbook> (*)(std::string_view bytes);
  Reader xlsx = nullptr;  // xlsx, xlsm, xlam
  Reader xlsb = nullptr;
  Reader xls = nullptr;  // xls, xla
  Reader ods = nullptr;
};
// The real readers (import_readers.cpp).
const WorkbookReaders& workbook_readers();

// The last component of a path, with ill-formed UTF-8 replaced by U+FFFD;
// empty when the path names no file (such as one ending in "..").
std::string import_file_name(std::string_view path);
// The lower-cased part of a file name after its last dot, when that dot is not
// the first character; empty otherwise.
std::string import_file_extension(std::string_view file_name);

// "「{file}」讀不到：{description}"
std::string read_error_message(std::string_view file_name, std::string_view description);

// The sheets of a workbook's bytes, chosen by extension (the formats are tried
// in turn for any other extension). Sheets without text are left out.
Result<std::vector<Sheet>> read_workbook_bytes(std::string_view extension, std::string_view bytes,
                                               const WorkbookReaders& readers);
// Reads the workbook file (at most 30 MiB) and its sheets.
Result<std::vector<Sheet>> read_spreadsheet_sheets(const std::string& path,
                                                   const WorkbookReaders& readers);
Result<std::vector<Sheet>> read_spreadsheet_sheets(const std::string& path);

// The workbook's non-empty sheets, or the notice to show. A reader that throws
// (running out of memory included) gives the damaged-file notice.
struct SpreadsheetOpen {
  std::vector<Sheet> sheets;  // not empty unless `notice` is set
  std::string notice;
  bool ok() const { return notice.empty(); }
};
SpreadsheetOpen open_spreadsheet_for_import(const std::string& path,
                                            const WorkbookReaders& readers);
SpreadsheetOpen open_spreadsheet_for_import(const std::string& path);

// What the import dialog opens with.
struct ImportSource {
  std::string name;           // the file name, or "剪貼簿"
  std::string text;           // for a workbook, the first sheet's text
  std::vector<Sheet> sheets;  // empty unless a workbook
};

struct ImportSourceResult {
  std::optional<ImportSource> source;
  std::string notice;  // set when there is no source
  bool ok() const { return source.has_value(); }
};

// A dropped or chosen file, routed by extension, size and kind.
ImportSourceResult read_import_source(const std::string& path, const WorkbookReaders& readers);
ImportSourceResult read_import_source(const std::string& path);

// The clipboard's text, or the notice "剪貼簿裡沒有文字" when it holds none or
// only white space.
ImportSourceResult clipboard_import_text();

}  // namespace kv
