// Reader of binary workbooks (xlsb): BIFF12 records inside the same package
// as xlsx.
//
// Sections: record stream, strings, workbook part, styles, shared strings,
// sheet cells, entry point.
//
// Every record header and every field is checked against the record's own
// length before it is read; a record that is too short is passed over, as a
// reader that does not know it would.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "import/ooxml.h"
#include "import/workbook.h"
#include "platform/utf8.h"

namespace kv {
namespace {

constexpr const char* kNotXlsb = "不是 xlsb 檔";
constexpr const char* kDamaged = "檔案已損壞";

// Record types used here.
enum : std::uint32_t {
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  // The compact forms of records 1 to 7: no column field, the cell stands
  // right of the row's previous cell.
  kShortBlank = 12,
  kShortIsst = 18,
  kSstItem = 19,
  kFmt = 44,
  kXf = 47,
  kCellRString = 62,
  kBundleSh = 156,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

// --- record stream ---------------------------------------------------------

struct Record {
  std::uint32_t type = 0;
  std::string_view data;
};

class RecordStream {
 public:
  explicit RecordStream(std::string_view bytes) : b_(bytes) {}

  // The next record; false at the end or when the stream is damaged.
  bool next(Record& r) {
    if (at_ >= b_.size()) return false;
    std::uint32_t type = 0;
    for (int i = 0; i < 2; ++i) {
      if (at_ >= b_.size()) return fail();
      const auto byte = static_cast<unsigned char>(b_[at_++]);
      type |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
      if (i == 1) return fail();
    }
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_ >= b_.size()) return fail();
      const auto byte = static_cast<unsigned char>(b_[at_++]);
      size |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
      if (i == 3) return fail();
    }
    if (size > b_.size() - at_) return fail();
    r.type = type;
    r.data = b_.substr(at_, size);
    at_ += size;
    return true;
  }
  bool damaged() const { return damaged_; }
  // Where the next record starts.
  std::size_t pos() const { return at_; }

 private:
  bool fail() {
    damaged_ = true;
    return false;
  }
  std::string_view b_;
  std::size_t at_ = 0;
  bool damaged_ = false;
};

// Reads fields of one record; any read past its end sets `ok` false.
class Fields {
 public:
  explicit Fields(std::string_view d) : d_(d) {}
  bool ok = true;

  std::uint32_t u8() { return take(1) ? static_cast<unsigned char>(d_[at_ - 1]) : 0; }
  std::uint32_t u16() {
    if (!take(2)) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d_[at_ - 2]) |
                                      (static_cast<unsigned char>(d_[at_ - 1]) << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    const std::uint32_t hi = u16();
    return lo | (hi << 16);
  }
  double f64() {
    if (!take(8)) return 0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
      bits = (bits << 8) | static_cast<unsigned char>(d_[at_ - 8 + static_cast<std::size_t>(i)]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // XLWideString: a count of UTF-16 units, then the units. A count of all ones
  // is the null string of XLNullableWideString.
  std::string wide() {
    const std::uint32_t n = u32();
    if (!ok || n == 0xFFFFFFFF) return {};
    if (n > (d_.size() - at_) / 2) {
      ok = false;
      return {};
    }
    std::string out;
    out.reserve(n);
    const std::size_t from = at_;
    at_ += static_cast<std::size_t>(n) * 2;
    auto unit = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(d_[from + 2 * k]) |
                                        (static_cast<unsigned char>(d_[from + 2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < n;) {
      const char32_t cp = next_utf16(unit, n, k);
      if (cp != 0) append_utf8(out, cp);
    }
    return out;
  }

 private:
  bool take(std::size_t n) {
    if (!ok || n > d_.size() - at_) {
      ok = false;
      return false;
    }
    at_ += n;
    return true;
  }
  std::string_view d_;
  std::size_t at_ = 0;
};

double rk_value(std::uint32_t rk) {
  double v;
  if (rk & 0x2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x1) ? v / 100 : v;
}

std::string error_text(std::uint32_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#ERROR";
  }
}

// --- workbook part ---------------------------------------------------------

struct SheetEntry {
  std::string name;
  std::string rel_id;
};

struct BookInfo {
  std::vector<SheetEntry> sheets;
};

Status read_book(std::string_view bytes, BookInfo& out) {
  RecordStream rs(bytes);
  Record r;
  while (rs.next(r)) {
    Fields f(r.data);
    // A 1904-based workbook needs nothing here: its date cells are kept as the
    // serials it stores, which is what the cell shows as a number.
    if (r.type == kBundleSh) {
      f.u32();  // visibility: hidden sheets are read too
      f.u32();  // tab id
      if (out.sheets.size() >= kMaxSheets) return too_many_sheets();
      SheetEntry e;
      e.rel_id = f.wide();
      e.name = f.wide();
      if (f.ok) out.sheets.push_back(std::move(e));
    }
  }
  if (rs.damaged()) return Error{kDamaged, 0};
  return Status::success();
}

// --- styles ----------------------------------------------------------------

DateStyles read_styles(std::string_view bytes) {
  DateStyles styles;
  RecordStream rs(bytes);
  Record r;
  bool in_cell_xfs = false;
  while (rs.next(r)) {
    Fields f(r.data);
    if (r.type == kFmt) {
      const std::uint32_t id = f.u16();
      const std::string code = f.wide();
      if (f.ok) styles.add_format(id, code);
    } else if (r.type == kBeginCellXfs) {
      in_cell_xfs = true;
    } else if (r.type == kEndCellXfs) {
      in_cell_xfs = false;
    } else if (r.type == kXf && in_cell_xfs) {
      f.u16();  // parent
      const std::uint32_t fmt = f.u16();
      styles.add_style(f.ok ? fmt : 0);
    }
  }
  return styles;
}

// --- shared strings --------------------------------------------------------

// The records of a part as it is inflated, never held whole: `take` gets each
// record, and the first failure it gives ends the walk and is the outcome.
Status stream_records(OoxmlPackage& pkg, std::string_view part,
                      const std::function<Status(const Record&)>& take) {
  Status failed = Status::success();
  std::string pending;  // a record cut by the end of a piece
  const Status st = pkg.stream(part, [&](std::string_view piece) {
    pending.append(piece);
    RecordStream rs(pending);
    Record r;
    std::size_t done = 0;
    while (rs.next(r)) {
      failed = take(r);
      if (!failed) return false;
      done = rs.pos();
    }
    pending.erase(0, done);
    return true;
  });
  if (!failed) return failed;
  if (!st) return st;
  if (!pending.empty()) return Error{kDamaged, 0};
  return Status::success();
}

Status read_strings(OoxmlPackage& pkg, std::string_view part, SharedStrings& out) {
  std::string s;
  return stream_records(pkg, part, [&](const Record& r) {
    if (r.type != kSstItem) return Status::success();
    Fields f(r.data);
    f.u8();  // rich text and phonetic flags: only the plain text is wanted
    s = f.wide();
    return out.add(f.ok ? std::string_view(s) : std::string_view());
  });
}

// --- sheet cells -----------------------------------------------------------

bool is_compact(std::uint32_t type) { return type >= kShortBlank && type <= kShortIsst; }

// The long form of a cell record: the compact ones map to theirs.
std::uint32_t long_form(std::uint32_t type) {
  return is_compact(type) ? type - (kShortBlank - kCellBlank) : type;
}

// A record of a cell, blank or not.
bool is_cell_record(std::uint32_t type) {
  const std::uint32_t t = long_form(type);
  return t != kRowHdr && (t <= kFmlaError || t == kCellRString);
}

// The cells of a sheet part, one record at a time.
class CellReader {
 public:
  CellReader(const SharedStrings& strings, const DateStyles& styles, CellBudget& budget,
             WorkbookSheet& out)
      : strings_(strings), styles_(styles), budget_(budget), out_(out) {}

  Status take(const Record& r) {
    if (r.type == kRowHdr) {
      Fields f(r.data);
      const std::uint32_t rw = f.u32();
      if (f.ok) row_ = rw;
      next_col_ = 0;
      return Status::success();
    }
    if (!is_cell_record(r.type)) return Status::success();
    Fields f(r.data);
    std::uint32_t col = next_col_;
    if (!is_compact(r.type)) {
      col = f.u32();
      if (!f.ok) return Status::success();
    }
    next_col_ = col + 1;  // wraps only past the grid, where nothing is kept
    const std::uint32_t row = row_;
    const std::uint32_t style = f.u32() & 0xFFFFFF;
    CellKind kind = CellKind::Empty;
    double number = 0;
    bool boolean = false;
    std::string_view text;
    std::optional<std::uint32_t> shared;
    switch (long_form(r.type)) {
      case kCellRk:
        number = rk_value(f.u32());
        kind = styles_.is_date(style) ? CellKind::Date : CellKind::Number;
        break;
      case kCellReal:
      case kFmlaNum:
        number = f.f64();
        kind = styles_.is_date(style) ? CellKind::Date : CellKind::Number;
        break;
      case kCellError:
      case kFmlaError:
        kind = CellKind::Error;
        owned_ = error_text(f.u8());
        text = owned_;
        break;
      case kCellBool:
      case kFmlaBool:
        kind = CellKind::Boolean;
        boolean = f.u8() != 0;
        break;
      case kCellSt:
      case kFmlaString:
        kind = CellKind::Text;
        owned_ = f.wide();
        text = owned_;
        break;
      case kCellRString:
        f.u8();
        kind = CellKind::Text;
        owned_ = f.wide();
        text = owned_;
        break;
      case kCellIsst: {
        const std::uint32_t idx = f.u32();
        if (!f.ok || idx >= strings_.size()) return Status::success();
        kind = CellKind::Text;
        shared = idx;
        text = strings_[idx];
        break;
      }
      default:
        return Status::success();
    }
    if (!f.ok || row >= kMaxRows || col >= kMaxCols) return Status::success();
    if ((kind == CellKind::Number || kind == CellKind::Date) && !std::isfinite(number))
      return Status::success();
    if (Status st = budget_.take(text.size()); !st) return st;
    return shared                      ? out_.add_shared(row, col, *shared)
           : kind == CellKind::Boolean ? out_.add_boolean(row, col, boolean)
           : kind == CellKind::Number || kind == CellKind::Date
               ? out_.add_number(row, col, kind, number)
               : out_.add(row, col, kind, text);
  }

 private:
  const SharedStrings& strings_;
  const DateStyles& styles_;
  CellBudget& budget_;
  WorkbookSheet& out_;
  std::uint32_t row_ = 0;
  // Where a compact record's cell stands: right of the previous cell of the
  // row, blank cells included.
  std::uint32_t next_col_ = 0;
  std::string owned_;
};

// A sheet part is read as it is inflated: held whole, its records take about
// twice the room of the text they make.
Status read_cells(OoxmlPackage& pkg, std::string_view part, const SharedStrings& strings,
                  const DateStyles& styles, CellBudget& budget, WorkbookSheet& out) {
  CellReader reader(strings, styles, budget, out);
  return stream_records(pkg, part, [&](const Record& r) { return reader.take(r); });
}

}  // namespace

// --- entry point -----------------------------------------------------------

Result<Workbook> read_xlsb_workbook(std::string_view bytes) {
  auto opened = OoxmlPackage::open(bytes, kNotXlsb);
  if (!opened) return opened.error();
  OoxmlPackage& pkg = *opened;

  const std::string wb_part = pkg.main_part("xl/workbook.bin");
  if (!pkg.has(wb_part) || !wb_part.ends_with(".bin")) return Error{kNotXlsb, 0};
  auto rels = pkg.relationships(wb_part);
  if (!rels) return is_fatal_read_error(rels.error()) ? rels.error() : Error{kDamaged, 0};

  BookInfo book;
  {
    auto bin = pkg.read(wb_part);
    if (!bin) return is_fatal_read_error(bin.error()) ? bin.error() : Error{kDamaged, 0};
    if (auto st = read_book(*bin, book); !st) return st.error();
  }

  DateStyles styles;
  {
    std::string part = find_relationship(*rels, "styles");
    if (part.empty()) part = "xl/styles.bin";
    if (pkg.has(part)) {
      auto bin = pkg.read(part);
      if (!bin && is_fatal_read_error(bin.error())) return bin.error();
      if (bin) styles = read_styles(*bin);
    }
  }

  CellBudget budget;
  auto strings = std::make_shared<SharedStrings>();
  {
    std::string part = find_relationship(*rels, "sharedStrings");
    if (part.empty()) part = "xl/sharedStrings.bin";
    if (pkg.has(part)) {
      if (auto st = read_strings(pkg, part, *strings); !st)
        return is_fatal_read_error(st.error()) ? st.error() : Error{kDamaged, 0};
    }
  }

  Workbook out;
  for (const auto& entry : book.sheets) {
    WorkbookSheet sheet;
    sheet.name = entry.name;
    const auto it = rels->find(entry.rel_id);
    if (it == rels->end() || it->second.target.empty() || !pkg.has(it->second.target)) {
      sheet.readable = false;
      out.sheets.push_back(std::move(sheet));
      continue;
    }
    sheet.use_shared_strings(strings);
    if (auto st = read_cells(pkg, it->second.target, *strings, styles, budget, sheet); !st) {
      if (is_fatal_read_error(st.error())) return st.error();
      sheet.readable = false;
      sheet.clear_cells();
    }
    out.sheets.push_back(std::move(sheet));
  }
  return out;
}

}  // namespace kv
