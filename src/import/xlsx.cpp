// Reader of Office Open XML workbooks (xlsx, xlsm, xlam).
//
// Sections: workbook part, styles, shared strings, sheet cells, entry point.
//
// The parts are found through the package relationships rather than by fixed
// names, because producers other than Excel place them differently. Only the
// workbook part itself is required; a sheet part that is missing or damaged
// leaves that sheet unreadable, while running out of the inflate or cell
// budget fails the whole workbook (it is a bomb, not a damaged sheet).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "import/ooxml.h"
#include "import/workbook.h"
#include "import/xml.h"

namespace kv {
namespace {

constexpr const char* kNotXlsx = "不是 xlsx 檔";
constexpr const char* kDamaged = "檔案已損壞";

// Strips only space, tab, LF and CR from both ends; other whitespace stays, and an all-blank input
// gives an empty view.
std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Succeeds only when the whole trimmed text is a decimal number that fits in 32 bits: " 12 " gives
// 12, while "12a", "-1" and "+5" fail.
bool parse_u32(std::string_view s, std::uint32_t& out) {
  s = trim_ascii(s);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// One leading '+' is dropped because from_chars rejects it, so "+1.5e3" parses as 1500; overflow,
// trailing text, infinity and NaN all fail.
bool parse_double(std::string_view s, double& out) {
  s = trim_ascii(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Only "1", "true" and "TRUE" count as true; "True", "yes" or a missing value are false.
bool is_true(std::string_view v) {
  v = trim_ascii(v);
  return v == "1" || v == "true" || v == "TRUE";
}

// --- workbook part ---------------------------------------------------------

struct SheetEntry {
  std::string name;
  std::string rel_id;
};

// Collects the sheets in document order. Attributes are matched by local name, so the prefixed
// relationship id is found as "id". Passing the sheet limit fails the handler, which stops the
// parse.
class WorkbookHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XmlAttrs& a) override {
    if (name == "sheet") {
      if (sheets.size() >= kMaxSheets) return fail(too_many_sheets());
      SheetEntry e;
      if (const char* n = a.get("name")) e.name = n;
      if (const char* id = a.get("id")) e.rel_id = id;
      // A sheet without a name or id is still kept, with empty strings, so the sheet list keeps
      // the file's order.
      sheets.push_back(std::move(e));
    } else if (name == "workbookPr") {
      // Date cells keep the serial the workbook stores, in its own date
      // system: that is the number the cell shows. Only ISO date texts need
      // converting, and they are converted into that same system.
      if (const char* d = a.get("date1904")) date1904 = is_true(d);
    }
  }
  void end(std::string_view) override {}

  std::vector<SheetEntry> sheets;
  bool date1904 = false;
};

// --- styles ----------------------------------------------------------------

class StylesHandler : public XmlHandler {
 public:
  // Each numFmt registers a custom format code by its id. Each xf inside cellXfs adds one style in
  // order, so a cell's style index is its position in that list. An xf without numFmtId gets
  // format 0.
  void start(std::string_view name, const XmlAttrs& a) override {
    if (name == "numFmt") {
      std::uint32_t id = 0;
      const char* code = a.get("formatCode");
      if (const char* v = a.get("numFmtId"); v && code && parse_u32(v, id))
        styles.add_format(id, code);
    } else if (name == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (name == "xf" && in_cell_xfs_) {
      std::uint32_t id = 0;
      if (const char* v = a.get("numFmtId")) parse_u32(v, id);
      styles.add_style(id);
    }
  }
  void end(std::string_view name) override {
    // Clearing the flag keeps xf elements of other lists, such as cellStyleXfs, out of the cell
    // styles.
    if (name == "cellXfs") in_cell_xfs_ = false;
  }

  DateStyles styles;

 private:
  bool in_cell_xfs_ = false;
};

// --- shared strings --------------------------------------------------------

// Collects the text of a string item: its <t> runs, rich or plain, leaving out
// phonetic guides (<rPh>), which are a reading aid and not the cell's text.
class StringItemText {
 public:
  // rPh is counted rather than flagged, so a <t> anywhere inside any open rPh never starts
  // capture.
  void start(std::string_view name) {
    if (name == "rPh")
      ++phonetic_;
    else if (name == "t" && phonetic_ == 0)
      capture_ = true;
  }
  void end(std::string_view name) {
    // The count only falls while positive, so a stray closing rPh cannot make it negative and
    // block later runs.
    if (name == "rPh" && phonetic_ > 0)
      --phonetic_;
    else if (name == "t")
      capture_ = false;
  }
  void text(std::string_view s) {
    // One <t> can arrive in several text pieces, so they are appended.
    if (capture_) value.append(s);
  }
  // Clears both text and nesting state, so a malformed item cannot leak into the next one.
  void reset() {
    value.clear();
    phonetic_ = 0;
    capture_ = false;
  }

  std::string value;

 private:
  int phonetic_ = 0;
  bool capture_ = false;
};

class SharedStringsHandler : public XmlHandler {
 public:
  void start(std::string_view name, const XmlAttrs&) override {
    // Starting an item resets the collector; elements outside any si are ignored.
    if (name == "si") {
      in_item_ = true;
      item_.reset();
    } else if (in_item_) {
      item_.start(name);
    }
  }
  void end(std::string_view name) override {
    if (name == "si" && in_item_) {
      in_item_ = false;
      // Unescaping runs on the joined item, so an escape split across text pieces or runs is seen
      // whole.
      unescape_ooxml(item_.value);
      // Every si adds exactly one string, even an empty one, so a cell's index matches the item's
      // position; a failed add stops the parse.
      if (Status st = strings->add(item_.value); !st) return fail(st.error());
      item_.reset();
    } else if (in_item_) {
      item_.end(name);
    }
  }
  void text(std::string_view s) override {
    if (in_item_) item_.text(s);
  }

  // Held by shared pointer so every sheet can keep the table after this handler is gone.
  std::shared_ptr<SharedStrings> strings = std::make_shared<SharedStrings>();

 private:
  bool in_item_ = false;
  StringItemText item_;
};

// --- sheet cells -----------------------------------------------------------

class SheetHandler : public XmlHandler {
 public:
  // The strings, styles, budget and output sheet are held by reference and must outlive the
  // handler.
  SheetHandler(const SharedStrings& strings, const DateStyles& styles, bool date1904,
               CellBudget& budget, WorkbookSheet& out)
      : strings_(strings), styles_(styles), date1904_(date1904), budget_(budget), out_(out) {}

  void start(std::string_view name, const XmlAttrs& a) override {
    // Inside a cell only <v> and <is> matter; anything within <is> (runs, text, phonetic guides)
    // goes to the inline collector.
    if (in_cell_) {
      if (name == "v") {
        capture_v_ = true;
        has_v_ = true;
      } else if (name == "is") {
        in_is_ = true;
        has_is_ = true;
        inline_.reset();
      } else if (in_is_) {
        inline_.start(name);
      }
      return;
    }
    if (name == "sheetData") {
      in_data_ = true;
    } else if (!in_data_) {
      return;
    } else if (name == "row") {
      std::uint32_t r = 0;
      const char* rv = a.get("r");
      if (rv && parse_u32(rv, r) && r >= 1) {
        row_ = static_cast<std::int64_t>(r) - 1;
      } else {
        ++row_;
      }
      // Resetting to -1 puts the row's first cell without a reference in column 0.
      col_ = -1;
    } else if (name == "c") {
      begin_cell(a);
    }
  }

  void end(std::string_view name) override {
    if (in_cell_) {
      // Closing the cell is what stores it; closing v or is only ends capture.
      if (name == "c") {
        finish_cell();
      } else if (name == "v") {
        capture_v_ = false;
      } else if (name == "is") {
        in_is_ = false;
      } else if (in_is_) {
        inline_.end(name);
      }
      return;
    }
    if (name == "sheetData") in_data_ = false;
  }

  void text(std::string_view s) override {
    if (capture_v_)
      value_.append(s);
    else if (in_is_)
      inline_.text(s);
  }

 private:
  // Without a reference the cell stands right of the previous one in the row, and a cell before
  // any row element is put in row 0. A reference with no row part keeps the current row.
  void begin_cell(const XmlAttrs& a) {
    in_cell_ = true;
    has_v_ = has_is_ = capture_v_ = in_is_ = false;
    value_.clear();
    cell_row_ = row_ < 0 ? 0 : row_;
    cell_col_ = col_ + 1;
    if (const char* r = a.get("r")) {
      if (auto ref = parse_cell_ref(r)) {
        cell_col_ = ref->col;
        if (ref->row) cell_row_ = *ref->row;
      } else {
        cell_col_ = -1;  // a reference off the grid: not a cell
      }
    }
    // Only a usable column moves col_, so an off-grid reference does not shift the cells after it.
    if (cell_col_ >= 0) col_ = cell_col_;
    // Unknown or missing t values leave the cell numeric; 'f' marks a formula's string result.
    type_ = 'n';
    if (const char* t = a.get("t")) {
      const std::string_view tv = t;
      if (tv == "s")
        type_ = 's';
      else if (tv == "str")
        type_ = 'f';
      else if (tv == "inlineStr")
        type_ = 'i';
      else if (tv == "b")
        type_ = 'b';
      else if (tv == "e")
        type_ = 'e';
      else if (tv == "d")
        type_ = 'd';
    }
    style_ = 0;
    // Without an s attribute the cell uses style 0.
    if (const char* s = a.get("s")) parse_u32(s, style_);
  }

  // A cell is dropped when it lies off the grid or has neither <v> nor <is>. Otherwise it is Text
  // unless a case below decides otherwise.
  void finish_cell() {
    in_cell_ = capture_v_ = in_is_ = false;
    if (cell_col_ < 0 || cell_col_ >= kMaxCols || cell_row_ >= kMaxRows) return;
    if (!has_v_ && !has_is_) return;  // only a style
    const auto row = static_cast<std::uint32_t>(cell_row_);
    const auto col = static_cast<std::uint32_t>(cell_col_);
    CellKind kind = CellKind::Text;
    double number = 0;
    std::string_view text;
    std::optional<std::uint32_t> shared;
    switch (type_) {
      case 's': {
        std::uint32_t idx = 0;
        // An unparsable index, or one past the end of the table, drops the cell.
        if (!has_v_ || !parse_u32(value_, idx) || idx >= strings_.size()) return;
        shared = idx;
        text = strings_[idx];
        break;
      }
      case 'i':
        // For inlineStr the <is> text wins; without it, any <v> text is used.
        if (has_is_) value_ = std::move(inline_.value);
        unescape_ooxml(value_);
        text = value_;
        break;
      case 'f':
        if (!has_v_) return;
        unescape_ooxml(value_);
        text = value_;
        break;
      case 'b':
        // The stored value comes from is_true below: "1" is true, "0" is false.
        if (!has_v_ || trim_ascii(value_).empty()) return;
        kind = CellKind::Boolean;
        break;
      case 'e':
        kind = CellKind::Error;
        // The error text is kept as the file writes it.
        text = value_;
        break;
      case 'd':
        // An ISO date text is converted into the workbook's own date system; text that will not
        // convert is kept as text unless it is blank.
        if (auto serial = iso_to_serial(trim_ascii(value_), date1904_)) {
          kind = CellKind::Date;
          number = *serial;
        } else {
          if (trim_ascii(value_).empty()) return;
          text = value_;
        }
        break;
      default:
        if (!has_v_ || trim_ascii(value_).empty()) return;
        // A numeric value with a date style becomes a Date: "45000" under a date format is stored
        // as date serial 45000.
        if (parse_double(value_, number)) {
          kind = styles_.is_date(style_) ? CellKind::Date : CellKind::Number;
        } else {
          // Not a number after all: keep what the file holds rather than lose it.
          text = value_;
        }
        break;
    }
    // The budget is charged for every stored cell, with its text length (0 for numbers and
    // booleans); running out fails the handler and stops the parse.
    if (Status st = budget_.take(text.size()); !st) return fail(st.error());
    Status added = shared                      ? out_.add_shared(row, col, *shared)
                   : kind == CellKind::Boolean ? out_.add_boolean(row, col, is_true(value_))
                   : kind == CellKind::Number || kind == CellKind::Date
                       ? out_.add_number(row, col, kind, number)
                       : out_.add(row, col, kind, text);
    if (!added) fail(added.error());
  }

  const SharedStrings& strings_;
  const DateStyles& styles_;
  bool date1904_;
  CellBudget& budget_;
  WorkbookSheet& out_;

  bool in_data_ = false;
  // -1 means no row or column has been seen yet.
  std::int64_t row_ = -1;
  std::int64_t col_ = -1;

  bool in_cell_ = false;
  std::int64_t cell_row_ = 0;
  std::int64_t cell_col_ = 0;
  char type_ = 'n';
  std::uint32_t style_ = 0;
  bool has_v_ = false, has_is_ = false, capture_v_ = false, in_is_ = false;
  std::string value_;
  StringItemText inline_;
};

}  // namespace

// --- entry point -----------------------------------------------------------

Result<Workbook> read_xlsx_workbook(std::string_view bytes) {
  // The not-xlsx message is what open reports when the bytes are not a package.
  auto opened = OoxmlPackage::open(bytes, kNotXlsx);
  if (!opened) return opened.error();
  OoxmlPackage& pkg = *opened;

  const std::string wb_part = pkg.main_part("xl/workbook.xml");
  // A main part ending in .bin belongs to the binary reader, so it is refused here.
  if (!pkg.has(wb_part) || wb_part.ends_with(".bin")) return Error{kNotXlsx, 0};
  auto rels = pkg.relationships(wb_part);
  // Fatal errors pass through unchanged; any other failure to read relationships reports a damaged
  // file.
  if (!rels) return is_fatal_read_error(rels.error()) ? rels.error() : Error{kDamaged, 0};

  WorkbookHandler wb;
  // The workbook part is required, so any failure here fails the whole workbook.
  if (auto st = pkg.parse(wb_part, wb); !st)
    return is_fatal_read_error(st.error()) ? st.error() : Error{kDamaged, 0};

  // Styles only decide Date against Number; a damaged styles part costs nothing else.
  StylesHandler styles;
  {
    std::string part = find_relationship(*rels, "styles");
    // Falls back to the usual name when no relationship names the part.
    if (part.empty()) part = "xl/styles.xml";
    if (pkg.has(part)) {
      if (auto st = pkg.parse(part, styles); !st) {
        if (is_fatal_read_error(st.error())) return st.error();
        // A fresh handler drops any half-read styles, so every numeric cell is then a Number.
        styles = StylesHandler();
      }
    }
  }

  CellBudget budget;
  SharedStringsHandler sst;
  {
    std::string part = find_relationship(*rels, "sharedStrings");
    if (part.empty()) part = "xl/sharedStrings.xml";
    if (pkg.has(part)) {
      // Sheets index into this table, so a damaged table fails the workbook.
      if (auto st = pkg.parse(part, sst); !st)
        return is_fatal_read_error(st.error()) ? st.error() : Error{kDamaged, 0};
    }
  }

  Workbook out;
  for (const auto& entry : wb.sheets) {
    WorkbookSheet sheet;
    sheet.name = entry.name;
    const auto it = rels->find(entry.rel_id);
    // A sheet whose part cannot be found is still listed, unreadable, so names and order match the
    // workbook.
    if (it == rels->end() || it->second.target.empty() || !pkg.has(it->second.target)) {
      sheet.readable = false;
      out.sheets.push_back(std::move(sheet));
      continue;
    }
    sheet.use_shared_strings(sst.strings);
    // Each sheet has its own handler, but all share one budget, so the cell limit covers the whole
    // workbook.
    SheetHandler h(*sst.strings, styles.styles, wb.date1904, budget, sheet);
    if (auto st = pkg.parse(it->second.target, h); !st) {
      if (is_fatal_read_error(st.error())) return st.error();
      // On a non-fatal failure the cells read so far are cleared, so no partial sheet is returned.
      sheet.readable = false;
      sheet.clear_cells();
    }
    out.sheets.push_back(std::move(sheet));
  }
  return out;
}

}  // namespace kv
