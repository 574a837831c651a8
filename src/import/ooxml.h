// What the xlsx and xlsb readers share: the package (zip plus relationship
// parts) with one budget of inflated bytes, cell references, date number
// formats, ISO date texts and the _xHHHH_ escapes of OOXML strings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/workbook.h"
#include "import/xml.h"
#include "import/zip.h"
#include "platform/result.h"

namespace kv {

// Excel's grid: a reference beyond it is not a cell.
inline constexpr std::uint32_t kMaxRows = 1'048'576;
inline constexpr std::uint32_t kMaxCols = 16'384;

struct Relationship {
  std::string type;    // the full type URI
  std::string target;  // a part name resolved against the source part ("" for external)
};

class OoxmlPackage {
 public:
  // Opens the zip; `not_this_kind` is the message for bytes that are no package.
  static Result<OoxmlPackage> open(std::string_view bytes, std::string_view not_this_kind);

  bool has(std::string_view part) const { return zip_.find(part) != nullptr; }
  // A part's bytes, charged to the budget that all parts of one workbook share.
  Result<std::string> read(std::string_view part);
  // A part's XML parsed as it is inflated, never held whole.
  Status parse(std::string_view part, XmlHandler& handler);
  // A part's bytes handed to `sink` in pieces as they are inflated, never held
  // whole; `sink` returns false to stop (the result is then kZipStopped).
  Status stream(std::string_view part, const std::function<bool(std::string_view)>& sink);
  // About how many bytes a part inflates to (its claim, within what is possible).
  std::uint64_t size_hint(std::string_view part) const;
  // The relationships of a part, by id (none when it has no relationship part).
  Result<std::unordered_map<std::string, Relationship>> relationships(std::string_view part);
  // The main part ("xl/workbook.xml" or ".bin" normally), from the package relationships.
  std::string main_part(std::string_view fallback);

 private:
  explicit OoxmlPackage(ZipArchive zip) : zip_(std::move(zip)) {}
  ZipArchive zip_;
  std::uint64_t budget_ = kMaxInflatedBytes;
};

// "../x.xml" and "/xl/x.xml" against "xl/workbook.xml" and the like.
std::string resolve_part(std::string_view source_part, std::string_view target);
// The first relationship of a type ending in "/" + suffix, or "".
std::string find_relationship(const std::unordered_map<std::string, Relationship>& rels,
                              std::string_view suffix);

// "B3" -> col 1, row 2. A missing row part leaves `row` unset.
struct CellRef {
  std::uint32_t col = 0;
  std::optional<std::uint32_t> row;
};
std::optional<CellRef> parse_cell_ref(std::string_view ref);

// Whether a number format shows dates or times: the built-in ids and any
// format code with d, m, y, h or s outside quotes, brackets and escapes.
bool is_date_format_code(std::string_view code);
bool is_builtin_date_format(std::uint32_t id);

// Which number formats each cell style uses, resolved to "is a date".
class DateStyles {
 public:
  void add_format(std::uint32_t id, std::string_view code) {
    custom_[id] = is_date_format_code(code);
  }
  void add_style(std::uint32_t format_id) { style_formats_.push_back(format_id); }
  bool is_date(std::uint32_t style) const;

 private:
  std::unordered_map<std::uint32_t, bool> custom_;
  std::vector<std::uint32_t> style_formats_;
};

// "2024-01-15", "2024-01-15T10:30:00.5Z", "T10:30" -> serial day number in
// the workbook's own date system; nullopt when not such a text or out of range.
std::optional<double> iso_to_serial(std::string_view iso, bool date1904);

// Decodes _xHHHH_ escapes (UTF-16 units, pairs joined) in place.
void unescape_ooxml(std::string& s);

// Whole-workbook limits shared by the sheets: the cells, and the text they
// show, counted as shown (a shared string once for every cell showing it).
struct CellBudget {
  std::uint64_t cells_left = kMaxCellsPerWorkbook;
  std::uint64_t text_left = kMaxWorkbookTextBytes;
  // One more cell, showing `text_bytes` of text.
  Status take(std::uint64_t text_bytes = 0) {
    if (cells_left == 0) return too_many_cells();
    if (text_bytes > text_left) return too_much_text();
    --cells_left;
    text_left -= text_bytes;
    return Status::success();
  }
  static Error too_many_cells() { return over_limit("儲存格太多（超過兩百萬格），不像是名單"); }
  static Error too_much_text() {
    return over_limit("儲存格的文字合計超過 " + std::to_string(kMaxWorkbookTextBytes >> 20) +
                      " MB");
  }
};

// Beyond these a part is a bomb, not a workbook.
inline constexpr std::size_t kMaxSheets = 10'000;
inline constexpr std::size_t kMaxRelationships = 100'000;
inline Error too_many_sheets() { return over_limit("工作表太多，不像是名單"); }

// The failures that end the whole read rather than pass over one sheet: the
// file is a bomb or cannot be opened at all.
bool is_fatal_read_error(const Error& e);

}  // namespace kv
