// The OpenDocument spreadsheet reader: content.xml of the zip package, read in
// one pass into each table's used cells, by the quick scanner of plain XML
// (xml_plain.h) or, when that gives up, by expat.
//
// Sections:
//   1. Names: the OpenDocument namespaces and qualified-name splitting.
//   2. Cell values: how a finished table cell becomes a stored Cell.
//   3. OdsHandler: the SAX state (table, row, cell, paragraph) and the
//      sparse walk over repeated rows and cells.
//   4. read_ods_workbook: package checks, parsing, error texts.
//
// Repeats are never walked one by one: an empty cell or row only moves the
// position, and a non-empty one is counted against kMaxCellsPerWorkbook and
// stored once with its repeat counts, so a row "repeated" a million times costs
// nothing when it is empty and fails fast when it passes the cap.
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "import/xml_plain.h"
#include "import/zip.h"

namespace kv {
namespace {

// ---------------------------------------------------------------------------
// 1. Names
// ---------------------------------------------------------------------------

enum class Ns : std::uint8_t { None, Office, Table, Text, Draw, Dr3d, Calcext, Other };

constexpr std::string_view kOfficeUri = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableUri = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextUri = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kDrawUri = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kDr3dUri = "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0";
constexpr std::string_view kCalcextUri =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

Ns ns_of_uri(std::string_view uri) {
  if (uri == kTableUri) return Ns::Table;
  if (uri == kTextUri) return Ns::Text;
  if (uri == kOfficeUri) return Ns::Office;
  if (uri == kCalcextUri) return Ns::Calcext;
  if (uri == kDrawUri) return Ns::Draw;
  if (uri == kDr3dUri) return Ns::Dr3d;
  return Ns::Other;
}

struct QName {
  Ns ns = Ns::None;
  std::string_view local;
};

// Producers choose their own prefixes, so names are matched by namespace.
// Expat's own namespace mode builds "uri|local" for every element and
// attribute, a fifth of the parse time on large sheets; the prefixes are
// resolved here instead, through the declarations in scope and a small cache
// of the few prefixes a content.xml actually uses.
class Namespaces {
 public:
  // Takes the xmlns declarations among an element's attributes.
  void declare(const XML_Char** atts, int depth) {
    for (int i = 0; atts[i] != nullptr; i += 2) {
      const std::string_view name(atts[i]);
      if (name.size() < 5 || name.compare(0, 5, "xmlns") != 0) continue;
      std::string_view prefix;
      if (name.size() > 5) {
        if (name[5] != ':') continue;
        prefix = name.substr(6);
      }
      bindings_.push_back(Binding{std::string(prefix), ns_of_uri(atts[i + 1]), depth});
      cache_size_ = 0;
    }
  }

  // Drops the declarations of an element that ends.
  void end(int depth) {
    if (bindings_.empty() || bindings_.back().depth != depth) return;
    while (!bindings_.empty() && bindings_.back().depth == depth) bindings_.pop_back();
    cache_size_ = 0;
  }

  QName element(const XML_Char* raw) { return split(raw, /*is_element=*/true); }
  // An attribute without a prefix is in no namespace.
  QName attribute(const XML_Char* raw) { return split(raw, /*is_element=*/false); }

 private:
  struct Binding {
    std::string prefix;
    Ns ns;
    int depth;
  };
  struct Cached {
    char prefix[16];
    std::uint8_t size;
    Ns ns;
  };

  QName split(const XML_Char* raw, bool is_element) {
    const std::string_view name(raw);
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
      return {is_element ? resolve({}) : Ns::None, name};
    }
    return {resolve(name.substr(0, colon)), name.substr(colon + 1)};
  }

  Ns resolve(std::string_view prefix) {
    for (std::size_t i = 0; i < cache_size_; ++i) {
      const Cached& c = cache_[i];
      if (std::string_view(c.prefix, c.size) == prefix) return c.ns;
    }
    Ns ns = prefix.empty() ? Ns::None : Ns::Other;  // undeclared
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
      if (it->prefix == prefix) {
        ns = it->ns;
        break;
      }
    }
    if (prefix.size() <= sizeof(Cached::prefix) && cache_size_ < kCacheSize) {
      Cached& c = cache_[cache_size_++];
      std::copy(prefix.begin(), prefix.end(), c.prefix);
      c.size = static_cast<std::uint8_t>(prefix.size());
      c.ns = ns;
    }
    return ns;
  }

  static constexpr std::size_t kCacheSize = 8;
  std::vector<Binding> bindings_;
  Cached cache_[kCacheSize] = {};
  std::size_t cache_size_ = 0;
};

bool is(const QName& q, Ns ns, std::string_view local) { return q.ns == ns && q.local == local; }

// Positions move by repeat counts the file chooses; past this nothing can be
// stored anyway, so the sum stops here instead of wrapping.
constexpr std::uint64_t kPosCap = std::uint64_t{1} << 62;
std::uint64_t advance(std::uint64_t pos, std::uint64_t by) { return std::min(pos + by, kPosCap); }

// A repeat count as written; anything unreadable or below 1 counts once.
// Huge counts saturate far below overflow of the position arithmetic.
std::uint64_t parse_repeat(std::string_view s) {
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) return kCap;
  if (ec != std::errc() || end != s.data() + s.size() || v < 1) return 1;
  return std::min(v, kCap);
}

std::string_view trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

bool parse_number(std::string_view s, double& out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

// ---------------------------------------------------------------------------
// 2. Cell values
// ---------------------------------------------------------------------------

enum class ValueType : std::uint8_t { None, Float, Date, Time, Boolean, String, Void, Unknown };

ValueType value_type_of(std::string_view s) {
  if (s == "float" || s == "percentage" || s == "currency") return ValueType::Float;
  if (s == "string") return ValueType::String;
  if (s == "date") return ValueType::Date;
  if (s == "time") return ValueType::Time;
  if (s == "boolean") return ValueType::Boolean;
  if (s == "void") return ValueType::Void;
  return ValueType::Unknown;
}

// What the attributes and paragraphs of one table cell said.
struct CellInput {
  ValueType type = ValueType::None;
  bool calc_error = false;  // calcext:value-type="error": the value is an error
  bool has_formula = false;
  std::string value;         // office:value, date-value, time-value or boolean-value
  std::string string_value;  // office:string-value
  std::string text;          // the paragraphs, joined by LF
  std::uint64_t repeat = 1;

  void reset() {
    type = ValueType::None;
    calc_error = has_formula = false;
    value.clear();
    string_value.clear();
    text.clear();
    repeat = 1;
  }
};

// Fills `out` (position aside) and returns true when the cell holds something
// worth storing. The shown text stands in when a typed value is unreadable,
// so a damaged value loses nothing the user could see.
// A cell as it is stored: its kind and its text (see WorkbookSheet::texts).
struct CellValue {
  CellKind kind = CellKind::Empty;
  std::string text;
};

bool make_cell(CellInput& in, CellValue& out) {
  const auto as_text = [&out](std::string&& s) {
    if (s.empty()) return false;
    out.kind = CellKind::Text;
    out.text = std::move(s);
    return true;
  };
  if (in.calc_error) {
    out.kind = CellKind::Error;
    return true;
  }
  switch (in.type) {
    case ValueType::Float: {
      double v = 0.0;
      if (!parse_number(in.value, v)) return as_text(std::move(in.text));
      out.kind = CellKind::Number;
      out.text = number_cell_text(v);
      return true;
    }
    case ValueType::Date:
    case ValueType::Time: {
      // Kept as the ISO text the file stores (a date or a PT..H..M..S duration).
      const std::string_view iso = trim(in.value);
      if (iso.empty()) return as_text(std::move(in.text));
      return as_text(std::string(iso));
    }
    case ValueType::Boolean: {
      const std::string_view b = trim(in.value);
      if (equals_ascii_nocase(b, "true") || b == "1") {
        out.kind = CellKind::Boolean;
        out.text = "true";
        return true;
      }
      if (equals_ascii_nocase(b, "false") || b == "0") {
        out.kind = CellKind::Boolean;
        out.text = "false";
        return true;
      }
      return as_text(std::move(in.text));
    }
    case ValueType::String:
      // A formula's string result is in office:string-value; typed text is in
      // the paragraphs. An empty attribute hides nothing that is shown.
      return as_text(!in.string_value.empty() ? std::move(in.string_value) : std::move(in.text));
    case ValueType::Void:
      return false;
    case ValueType::None:
      // No value type: a formula that ended in an error shows only its error
      // text ("#N/A", "Err:502"); plain paragraphs are text.
      if (in.has_formula && !in.text.empty()) {
        out.kind = CellKind::Error;
        return true;
      }
      return as_text(std::move(in.text));
    case ValueType::Unknown:
      return as_text(std::move(in.text));
  }
  return false;
}

// ---------------------------------------------------------------------------
// 3. OdsHandler
// ---------------------------------------------------------------------------

// One stored cell of the row being read, with its column repeat.
struct RowRun {
  CellValue cell;
  std::uint64_t col = 0;
  std::uint64_t repeat = 1;
};

class OdsHandler {
 public:
  // Without a parser for the quick scanner, which stops on failed().
  explicit OdsHandler(XML_Parser parser) : parser_(parser) {}

  Workbook workbook;
  std::string error;   // set when a handler stopped the parse
  int error_code = 0;  // kOverLimitCode for a refusal for size
  bool saw_spreadsheet = false;

  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<OdsHandler*>(self)->start(name, atts);
  }
  static void XMLCALL on_end(void* self, const XML_Char*) { static_cast<OdsHandler*>(self)->end(); }
  static void XMLCALL on_text(void* self, const XML_Char* s, int len) {
    static_cast<OdsHandler*>(self)->chars(std::string_view(s, static_cast<std::size_t>(len)));
  }
  static void XMLCALL on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                 int) {
    // A DOCTYPE is the door to entity expansion; content.xml never needs one.
    static_cast<OdsHandler*>(self)->fail("檔案含有不允許的 DOCTYPE");
  }
  void text(std::string_view s) { chars(s); }
  bool failed() const { return !error.empty(); }

 private:
  // Limits on text made by the file, independent of how it is repeated.
  static constexpr std::size_t kMaxCellText = kMaxSheetTextBytes;
  static constexpr std::uint64_t kMaxStoredText = kMaxWorkbookTextBytes;
  static constexpr std::uint64_t kMaxPos = std::numeric_limits<std::uint32_t>::max();

  void fail(std::string_view message, int code = 0) {
    if (!error.empty()) return;
    error = std::string(message);
    error_code = code;
    if (parser_) XML_StopParser(parser_, XML_FALSE);
  }

  void start(const XML_Char* raw, const XML_Char** atts) {
    ++depth_;
    if (skip_depth_ != 0 || failed()) return;
    ns_.declare(atts, depth_);
    const QName q = ns_.element(raw);

    if (cell_depth_ != 0) return start_in_cell(q, atts);
    if (row_depth_ != 0) {
      if (is(q, Ns::Table, "table-cell") || is(q, Ns::Table, "covered-table-cell")) {
        begin_cell(atts);
      } else {
        skip_depth_ = depth_;
      }
      return;
    }
    if (table_depth_ != 0) {
      // Header rows, row groups and table:table-rows only wrap rows, which
      // count like any other; a table inside a table is not a sheet.
      if (is(q, Ns::Table, "table-row")) {
        begin_row(atts);
      } else if (is(q, Ns::Table, "table") || q.ns == Ns::Draw || q.ns == Ns::Office) {
        skip_depth_ = depth_;
      }
      return;
    }
    if (is(q, Ns::Office, "spreadsheet")) {
      saw_spreadsheet = true;
      if (spreadsheet_depth_ == 0) spreadsheet_depth_ = depth_;
      return;
    }
    if (spreadsheet_depth_ != 0 && is(q, Ns::Table, "table")) begin_table(atts);
  }

  void end() {
    ns_.end(depth_);
    if (skip_depth_ != 0) {
      if (depth_ == skip_depth_) skip_depth_ = 0;
    } else if (!failed()) {
      if (depth_ == para_depth_) {
        end_paragraph();
      } else if (depth_ == cell_depth_) {
        end_cell();
      } else if (depth_ == row_depth_) {
        end_row();
      } else if (depth_ == table_depth_) {
        end_table();
      } else if (depth_ == spreadsheet_depth_) {
        spreadsheet_depth_ = 0;
      }
    }
    --depth_;
  }

  // --- tables and rows ----------------------------------------------------

  void begin_table(const XML_Char** atts) {
    table_depth_ = depth_;
    WorkbookSheet sheet;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      if (is(ns_.attribute(atts[i]), Ns::Table, "name")) sheet.name = atts[i + 1];
    }
    workbook.sheets.push_back(std::move(sheet));
    row_ = 0;
  }

  void end_table() { table_depth_ = 0; }

  void begin_row(const XML_Char** atts) {
    row_depth_ = depth_;
    row_repeat_ = 1;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      if (is(ns_.attribute(atts[i]), Ns::Table, "number-rows-repeated"))
        row_repeat_ = parse_repeat(atts[i + 1]);
    }
    col_ = 0;
    runs_.clear();
    row_cells_ = 0;
    row_text_ = 0;
  }

  void end_row() {
    row_depth_ = 0;
    if (!runs_.empty()) {
      // Everything is checked before the first copy is made.
      if (row_ + row_repeat_ - 1 > kMaxPos) return fail("表格超出可讀的範圍");
      const std::uint64_t room = kMaxCellsPerWorkbook - cells_total_;
      if (row_cells_ > room || row_repeat_ > room / row_cells_) return too_many_cells();
      const std::uint64_t text_room = kMaxStoredText - text_total_;
      if (row_text_ != 0 && (row_text_ > text_room || row_repeat_ > text_room / row_text_)) {
        return fail("內容太大，不像是名單", kOverLimitCode);
      }
      cells_total_ += row_cells_ * row_repeat_;
      text_total_ += row_text_ * row_repeat_;
      // Each run is stored once, with its repeats: a row of one cell repeated
      // to the cell cap costs one cell.
      WorkbookSheet& sheet = workbook.sheets.back();
      for (RowRun& run : runs_) {
        // Both counts are below the cell cap here.
        Status added =
            sheet.add(static_cast<std::uint32_t>(row_), static_cast<std::uint32_t>(run.col),
                      run.cell.kind, run.cell.text, static_cast<std::uint32_t>(run.repeat),
                      static_cast<std::uint32_t>(row_repeat_));
        if (!added) return fail(added.error().message, added.error().code);
      }
      runs_.clear();
    }
    row_ = advance(row_, row_repeat_);
  }

  void too_many_cells() { fail("儲存格太多（超過兩百萬格），不像是名單", kOverLimitCode); }

  // --- cells ----------------------------------------------------------------

  void begin_cell(const XML_Char** atts) {
    cell_depth_ = depth_;
    cell_.reset();
    paragraphs_ = 0;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      const QName a = ns_.attribute(atts[i]);
      const std::string_view v(atts[i + 1]);
      if (a.ns == Ns::Office) {
        if (a.local == "value-type")
          cell_.type = value_type_of(v);
        else if (a.local == "value" || a.local == "date-value" || a.local == "time-value" ||
                 a.local == "boolean-value")
          value_attrs_[a.local] = v;
        else if (a.local == "string-value")
          cell_.string_value = v;
      } else if (a.ns == Ns::Table) {
        if (a.local == "number-columns-repeated")
          cell_.repeat = parse_repeat(v);
        else if (a.local == "formula")
          cell_.has_formula = true;
      } else if (a.ns == Ns::Calcext && a.local == "value-type") {
        cell_.calc_error = (v == "error");
      }
    }
    // Each value type reads its own attribute; a stray one of another type is
    // not its value.
    switch (cell_.type) {
      case ValueType::Float:
        cell_.value = value_attrs_.take("value");
        break;
      case ValueType::Date:
        cell_.value = value_attrs_.take("date-value");
        break;
      case ValueType::Time:
        cell_.value = value_attrs_.take("time-value");
        break;
      case ValueType::Boolean:
        cell_.value = value_attrs_.take("boolean-value");
        break;
      default:
        break;
    }
    value_attrs_.clear();
  }

  void end_cell() {
    cell_depth_ = 0;
    const std::uint64_t repeat = cell_.repeat;
    CellValue cell;
    if (make_cell(cell_, cell)) {
      if (col_ + repeat - 1 > kMaxPos) return fail("表格超出可讀的範圍");
      if (repeat > kMaxCellsPerWorkbook - row_cells_) return too_many_cells();
      row_cells_ += repeat;
      // Bounded: the cell text is capped and repeat by the workbook cell limit.
      row_text_ += cell.text.size() * repeat;
      runs_.push_back(RowRun{std::move(cell), col_, repeat});
    }
    col_ = advance(col_, repeat);
  }

  // --- paragraphs -------------------------------------------------------------

  void start_in_cell(const QName& q, const XML_Char** atts) {
    // Character content that is not the cell's shown text: comments, footnote
    // bodies, ruby annotations and drawn shapes anchored to the cell.
    if (is(q, Ns::Office, "annotation") || is(q, Ns::Text, "note-body") ||
        is(q, Ns::Text, "ruby-text") || q.ns == Ns::Draw || q.ns == Ns::Dr3d ||
        is(q, Ns::Table, "table")) {
      skip_depth_ = depth_;
      return;
    }
    if (q.ns != Ns::Text) return;
    if (q.local == "p" || q.local == "h") {
      if (para_depth_ != 0) return;  // not valid, but its text still belongs here
      para_depth_ = depth_;
      if (paragraphs_++ > 0) append("\n", 1);
      // Whitespace at the start of a paragraph is dropped.
      last_was_space_ = true;
      pending_space_ = false;
      return;
    }
    if (para_depth_ == 0) return;
    if (q.local == "s") {
      std::uint64_t n = 1;
      for (int i = 0; atts[i] != nullptr; i += 2) {
        if (is(ns_.attribute(atts[i]), Ns::Text, "c")) n = parse_repeat(atts[i + 1]);
      }
      explicit_chars(' ', n);
    } else if (q.local == "tab") {
      explicit_chars('\t', 1);
    } else if (q.local == "line-break") {
      explicit_chars('\n', 1);
    }
  }

  void end_paragraph() {
    para_depth_ = 0;
    pending_space_ = false;  // whitespace at the end of a paragraph is dropped
  }

  // Character data collapses: each run of spaces, tabs and line ends is one
  // space, written only once something follows it in the paragraph.
  void chars(std::string_view s) {
    if (skip_depth_ != 0 || para_depth_ == 0 || failed()) return;
    std::size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (!last_was_space_) pending_space_ = true;
        last_was_space_ = true;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r') ++j;
      flush_space();
      append(s.data() + i, j - i);
      last_was_space_ = false;
      i = j;
    }
  }

  // text:s, text:tab and text:line-break are kept exactly, never collapsed.
  void explicit_chars(char c, std::uint64_t n) {
    flush_space();
    if (n > kMaxCellText - cell_.text.size()) return cell_too_long();
    cell_.text.append(static_cast<std::size_t>(n), c);
    last_was_space_ = false;
  }

  void flush_space() {
    if (pending_space_) {
      pending_space_ = false;
      append(" ", 1);
    }
  }

  void append(const char* p, std::size_t n) {
    if (n > kMaxCellText - cell_.text.size()) return cell_too_long();
    cell_.text.append(p, n);
  }

  void cell_too_long() { fail("儲存格文字太長，不像是名單", kOverLimitCode); }

  // The typed-value attributes of a cell, held until its value type is known
  // (attributes come in any order).
  struct ValueAttrs {
    std::string_view value, date, time, boolean;
    std::string_view& operator[](std::string_view local) {
      if (local == "value") return value;
      if (local == "date-value") return date;
      if (local == "time-value") return time;
      return boolean;
    }
    std::string take(std::string_view local) { return std::string((*this)[local]); }
    void clear() { value = date = time = boolean = {}; }
  };

  XML_Parser parser_;
  Namespaces ns_;
  int depth_ = 0;
  int skip_depth_ = 0;
  int spreadsheet_depth_ = 0;
  int table_depth_ = 0;
  int row_depth_ = 0;
  int cell_depth_ = 0;
  int para_depth_ = 0;

  std::uint64_t row_ = 0;
  std::uint64_t row_repeat_ = 1;
  std::uint64_t col_ = 0;
  std::vector<RowRun> runs_;
  std::uint64_t row_cells_ = 0;  // cells of one copy of the row
  std::uint64_t row_text_ = 0;   // text bytes of one copy of the row
  std::uint64_t cells_total_ = 0;
  std::uint64_t text_total_ = 0;

  CellInput cell_;
  ValueAttrs value_attrs_;
  int paragraphs_ = 0;
  bool last_was_space_ = false;
  bool pending_space_ = false;
};

// ---------------------------------------------------------------------------
// 4. read_ods_workbook
// ---------------------------------------------------------------------------

struct ParserDeleter {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// content.xml is parsed as it is inflated, so the whole text is never held.
class ContentParser {
 public:
  ContentParser() : parser_(XML_ParserCreate(nullptr)), handler_(parser_.get()) {
    if (!parser_) return;
    XML_SetUserData(parser_.get(), &handler_);
    XML_SetElementHandler(parser_.get(), &OdsHandler::on_start, &OdsHandler::on_end);
    XML_SetCharacterDataHandler(parser_.get(), &OdsHandler::on_text);
    XML_SetStartDoctypeDeclHandler(parser_.get(), &OdsHandler::on_doctype);
    XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  }

  // False once the content is known to be unusable; error() then says why.
  bool feed(std::string_view piece, bool last) {
    if (!parser_) {
      error_ = "記憶體不足";
      return false;
    }
    // XML_Parse takes an int length; pieces from the zip reader are small,
    // but a caller may hand over anything.
    constexpr std::size_t kSlice = 16u << 20;
    do {
      const std::size_t n = std::min(kSlice, piece.size());
      const bool final_slice = last && n == piece.size();
      const XML_Status st =
          XML_Parse(parser_.get(), piece.data(), static_cast<int>(n), final_slice);
      if (!handler_.error.empty()) {
        error_ = handler_.error;
        error_code_ = handler_.error_code;
        return false;
      }
      if (st != XML_STATUS_OK) {
        error_ = "試算表內容已損壞（content.xml 第 " +
                 std::to_string(XML_GetCurrentLineNumber(parser_.get())) + " 行）";
        return false;
      }
      piece.remove_prefix(n);
    } while (!piece.empty());
    return true;
  }

  Result<Workbook> finish() {
    if (!error_.empty()) return Error{error_, error_code_};
    if (!feed({}, /*last=*/true)) return Error{error_, error_code_};
    if (!handler_.saw_spreadsheet) return Error{"不是 OpenDocument 試算表", 0};
    return std::move(handler_.workbook);
  }

  const std::string& error() const { return error_; }
  int error_code() const { return error_code_; }

 private:
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser_;
  OdsHandler handler_;
  std::string error_;
  int error_code_ = 0;
};

class QuickSink final : public PlainXmlSink {
 public:
  explicit QuickSink(OdsHandler& handler) : handler_(handler) {}
  void start(const char* name, const char** atts) override {
    OdsHandler::on_start(&handler_, name, atts);
  }
  void end(const char* name) override { OdsHandler::on_end(&handler_, name); }
  void text(const char* s, std::size_t n) override { handler_.text(std::string_view(s, n)); }
  bool stopped() const override { return handler_.failed(); }

 private:
  OdsHandler& handler_;
};

}  // namespace

Result<Workbook> read_ods_workbook(std::string_view bytes) {
  Result<ZipArchive> zip = ZipArchive::open(bytes);
  if (!zip) return zip.error();

  const ZipMember* content = zip->find("content.xml");
  if (content == nullptr) return Error{"不是 ods 檔（缺少 content.xml）", 0};

  // A password-protected document is a normal zip whose members are
  // encrypted by the document itself; only the manifest says so.
  if (const ZipMember* manifest = zip->find("META-INF/manifest.xml")) {
    Result<std::string> text = zip->read(*manifest, 4u << 20);
    if (text && text->find("encryption-data") != std::string::npos) {
      return Error{"檔案已加密", 0};
    }
  }

  // Office suites write content.xml plainly enough for the quick scanner, and
  // the sheet is read in a third of expat's time. Whatever it leaves (a
  // damaged package or document, or XML it does not vouch for) is read by
  // expat from the start, which decides every error as before.
  {
    OdsHandler handler(nullptr);
    QuickSink sink(handler);
    PlainXml quick(sink);
    const Status read =
        zip->read_stream(*content, kMaxInflatedBytes,
                         [&quick](std::string_view piece) { return quick.feed(piece); });
    if (handler.failed()) return Error{handler.error, handler.error_code};
    if (read && quick.finish()) {
      if (!handler.saw_spreadsheet) return Error{"不是 OpenDocument 試算表", 0};
      return std::move(handler.workbook);
    }
  }

  ContentParser parser;
  const Status read = zip->read_stream(
      *content, kMaxInflatedBytes,
      [&parser](std::string_view piece) { return parser.feed(piece, /*last=*/false); });
  // The parser's own complaint comes first: the zip reader only saw the stop.
  if (!parser.error().empty()) return Error{parser.error(), parser.error_code()};
  if (!read) return read.error();
  return parser.finish();
}

}  // namespace kv
