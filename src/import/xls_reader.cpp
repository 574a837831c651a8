// The xls (BIFF8) workbook reader. Sections: byte helpers and text
// conversion; the record cursor and strings continued across CONTINUE
// records; number formats that show dates; the workbook globals (sheets,
// shared strings, formats); the worksheet cells; the entry point.
//
// Nothing in the file is trusted: every record is length-checked before it is
// read, counts and dimensions the file states are never used to allocate, and
// the cell count and the text copied into cells are capped for the workbook.
//
// Dates stay the serial numbers the file holds: a 1904-based workbook
// (DATEMODE) is not shifted, since the import shows the serial as stored.
#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "import/cfb.h"
#include "import/ooxml.h"
#include "import/workbook.h"
#include "platform/utf8.h"

namespace kv {
namespace {

// ---- Byte helpers and text ----

std::uint16_t u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(u16(s, at)) | static_cast<std::uint32_t>(u16(s, at + 2)) << 16;
}
double f64(std::string_view s, std::size_t at) {
  std::uint64_t bits =
      static_cast<std::uint64_t>(u32(s, at)) | static_cast<std::uint64_t>(u32(s, at + 4)) << 32;
  return std::bit_cast<double>(bits);
}

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf16_to_utf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  const auto unit = [&](std::size_t k) { return units[k]; };
  for (std::size_t i = 0; i < units.size();) append_utf8(out, next_utf16(unit, units.size(), i));
  return out;
}

Error damaged() { return Error{"xls 檔案已損壞"}; }

// ---- Records ----

constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;
constexpr std::uint16_t kShrFmla = 0x04BC;

struct Record {
  std::uint16_t type = 0;
  std::string_view data;
};

// Walks the records of a stream. A record that runs past the end of the
// stream ends the walk, as the end of the stream does.
class RecordCursor {
 public:
  RecordCursor(std::string_view stream, std::size_t pos) : s_(stream), pos_(pos) {}

  bool next(Record& r) {
    if (pos_ > s_.size() || s_.size() - pos_ < 4) return false;
    const std::size_t len = u16(s_, pos_ + 2);
    if (s_.size() - pos_ - 4 < len) return false;
    r.type = u16(s_, pos_);
    r.data = s_.substr(pos_ + 4, len);
    pos_ += 4 + len;
    return true;
  }
  std::size_t pos() const { return pos_; }
  std::optional<std::uint16_t> peek_type() const {
    if (pos_ > s_.size() || s_.size() - pos_ < 4) return std::nullopt;
    return u16(s_, pos_);
  }

 private:
  std::string_view s_;
  std::size_t pos_;
};

// A record's data followed by the data of the CONTINUE records after it.
// Plain fields run on across the seams; character data restarts at each seam
// with a fresh flag byte saying whether the rest is one or two bytes a
// character.
class Continued {
 public:
  explicit Continued(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  bool done() {
    settle();
    return part_ >= parts_.size();
  }
  bool read(std::size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
      settle();
      if (part_ >= parts_.size()) return false;
      const std::size_t take = std::min(n - out.size(), parts_[part_].size() - pos_);
      out.append(parts_[part_].substr(pos_, take));
      pos_ += take;
    }
    return true;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      settle();
      if (part_ >= parts_.size()) return false;
      const std::size_t take = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
      pos_ += take;
      n -= take;
    }
    return true;
  }
  bool u8(std::uint8_t& v) {
    std::string b;
    if (!read(1, b)) return false;
    v = static_cast<std::uint8_t>(b[0]);
    return true;
  }
  bool u16v(std::uint16_t& v) {
    std::string b;
    if (!read(2, b)) return false;
    v = u16(b, 0);
    return true;
  }
  bool u32v(std::uint32_t& v) {
    std::string b;
    if (!read(4, b)) return false;
    v = u32(b, 0);
    return true;
  }
  // `count` characters, the first stored one byte each unless `wide`.
  bool chars(std::size_t count, bool wide, std::u16string& out) {
    out.clear();
    while (out.size() < count) {
      if (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
        ++part_;
        pos_ = 0;
        if (part_ >= parts_.size() || parts_[part_].empty()) return false;
        wide = (parts_[part_][0] & 1) != 0;
        pos_ = 1;
      }
      if (part_ >= parts_.size()) return false;
      std::string_view p = parts_[part_];
      const std::size_t avail = (p.size() - pos_) / (wide ? 2 : 1);
      const std::size_t take = std::min(count - out.size(), avail);
      if (take == 0) return false;  // half a two-byte character before the seam
      for (std::size_t i = 0; i < take; ++i) {
        out.push_back(wide ? static_cast<char16_t>(u16(p, pos_ + 2 * i))
                           : static_cast<char16_t>(static_cast<unsigned char>(p[pos_ + i])));
      }
      pos_ += take * (wide ? 2 : 1);
    }
    return true;
  }

 private:
  void settle() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
      ++part_;
      pos_ = 0;
    }
  }
  std::vector<std::string_view> parts_;
  std::size_t part_ = 0;
  std::size_t pos_ = 0;
};

// The data of `first` and of the CONTINUE records right after it.
Continued with_continues(const Record& first, RecordCursor& cursor) {
  std::vector<std::string_view> parts{first.data};
  Record r;
  while (cursor.peek_type() == kContinue && cursor.next(r)) parts.push_back(r.data);
  return Continued(std::move(parts));
}

// A string with a 16-bit (or 8-bit when `short_count`) character count and a
// flag byte, as LABEL, STRING, FORMAT and BOUNDSHEET hold it. Rich-text runs
// after the characters are not read.
std::optional<std::string> read_unicode_string(Continued& in, bool short_count) {
  std::size_t count = 0;
  if (short_count) {
    std::uint8_t c;
    if (!in.u8(c)) return std::nullopt;
    count = c;
  } else {
    std::uint16_t c;
    if (!in.u16v(c)) return std::nullopt;
    count = c;
  }
  std::uint8_t flags;
  if (!in.u8(flags)) return count == 0 ? std::optional<std::string>("") : std::nullopt;
  std::u16string units;
  if (!in.chars(count, (flags & 1) != 0, units)) return std::nullopt;
  return utf16_to_utf8(units);
}

std::optional<std::string> read_unicode_string(std::string_view data, bool short_count) {
  Continued in({data});
  return read_unicode_string(in, short_count);
}

// ---- Workbook globals ----

struct SheetRef {
  std::string name;
  std::uint32_t position = 0;
  bool worksheet = true;
};

// The shared string table, its strings one after another in one text: a
// string object apiece would take twice the room of the strings.
class SharedStrings {
 public:
  void add(std::string_view s) {
    text_ += s;
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

struct Globals {
  std::vector<SheetRef> sheets;
  SharedStrings strings;
  std::vector<bool> xf_is_date;  // by XF index
};

SharedStrings read_sst(Continued in) {
  SharedStrings out;
  std::uint32_t total, unique;
  if (!in.u32v(total) || !in.u32v(unique)) return out;
  std::u16string units;
  for (std::uint32_t i = 0; i < unique && !in.done(); ++i) {
    std::uint16_t count;
    std::uint8_t flags;
    if (!in.u16v(count) || !in.u8(flags)) break;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    if ((flags & 0x08) && !in.u16v(runs)) break;
    if ((flags & 0x04) && !in.u32v(ext)) break;
    if (!in.chars(count, (flags & 1) != 0, units)) break;
    out.add(utf16_to_utf8(units));
    if (!in.skip(std::uint64_t{runs} * 4) || !in.skip(ext)) break;
  }
  return out;
}

Result<Globals> read_globals(std::string_view stream) {
  RecordCursor cursor(stream, 0);
  Record r;
  if (!cursor.next(r) || r.type != kBof || r.data.size() < 4) {
    // BIFF2 to BIFF4 files start with other BOF record numbers.
    if ((r.type == 0x0009 || r.type == 0x0209 || r.type == 0x0409) && r.data.size() >= 4) {
      return Error{"不支援 Excel 95 及更早的 xls 格式"};
    }
    return damaged();
  }
  if (u16(r.data, 0) < 0x0600) return Error{"不支援 Excel 95 及更早的 xls 格式"};

  Globals g;
  std::unordered_map<std::uint16_t, bool> custom_formats;
  std::vector<std::uint16_t> xf_formats;
  while (cursor.next(r) && r.type != kEof) {
    switch (r.type) {
      case kFilePass:
        return Error{"檔案有設密碼"};
      case kBoundSheet: {
        if (r.data.size() < 8) break;
        SheetRef sheet;
        sheet.position = u32(r.data, 0);
        // Type 0 is a worksheet (or dialog); charts, macro and module sheets
        // hold no cells to import.
        sheet.worksheet = static_cast<std::uint8_t>(r.data[5]) == 0;
        sheet.name = read_unicode_string(r.data.substr(6), true).value_or("");
        g.sheets.push_back(std::move(sheet));
        break;
      }
      case kSst:
        g.strings = read_sst(with_continues(r, cursor));
        break;
      case kXf:
        if (r.data.size() >= 4) xf_formats.push_back(u16(r.data, 2));
        break;
      case kFormat:
        if (r.data.size() >= 2) {
          auto code = read_unicode_string(r.data.substr(2), false);
          custom_formats[u16(r.data, 0)] = code && is_date_format_code(*code);
        }
        break;
      default:
        break;
    }
  }
  g.xf_is_date.reserve(xf_formats.size());
  for (std::uint16_t id : xf_formats) {
    auto it = custom_formats.find(id);
    g.xf_is_date.push_back(it != custom_formats.end() ? it->second : is_builtin_date_format(id));
  }
  return g;
}

// ---- Worksheet cells ----

struct Budget {
  std::uint64_t cells = 0;
  std::uint64_t text_bytes = 0;
  // Bytes of the stream walked for sheets. Sheets of a sound file never
  // overlap, so walking more than the stream means positions that lie, and
  // going on could walk the stream once for every sheet.
  std::uint64_t walked = 0;
};

class SheetReader {
 public:
  SheetReader(const Globals& g, Budget& budget, WorkbookSheet& sheet)
      : g_(g), budget_(budget), sheet_(sheet) {}

  // Reads the substream at `position`; when no substream starts there the
  // sheet is marked unreadable and passed over.
  Status read(std::string_view stream, std::uint32_t position) {
    RecordCursor cursor(stream, position);
    Record r;
    if (!cursor.next(r) || r.type != kBof) {
      sheet_.readable = false;
      return Status::success();
    }
    int depth = 0;  // embedded chart substreams nest their own BOF..EOF
    std::optional<std::pair<std::uint16_t, std::uint16_t>> pending_string;
    while (cursor.next(r)) {
      if (r.type == kBof) {
        ++depth;
        continue;
      }
      if (r.type == kEof) {
        if (depth == 0) break;
        --depth;
        continue;
      }
      if (depth > 0) continue;
      const std::string_view d = r.data;
      switch (r.type) {
        case kLabelSst:
          pending_string.reset();
          if (d.size() >= 10) {
            const std::uint32_t index = u32(d, 6);
            if (index < g_.strings.size()) {
              Status s = add_text(u16(d, 0), u16(d, 2), g_.strings[index]);
              if (!s) return s;
            }
          }
          break;
        case kLabel:
        case kRString: {
          pending_string.reset();
          if (d.size() < 6) break;
          Continued in = with_continues(r, cursor);
          in.skip(6);
          if (auto text = read_unicode_string(in, false)) {
            Status s = add_text(u16(d, 0), u16(d, 2), *text);
            if (!s) return s;
          }
          break;
        }
        case kRk:
          pending_string.reset();
          if (d.size() >= 10) {
            Status s = add_rk(u16(d, 0), u16(d, 2), u16(d, 4), u32(d, 6));
            if (!s) return s;
          }
          break;
        case kMulRk: {
          pending_string.reset();
          if (d.size() < 6) break;
          const std::uint16_t row = u16(d, 0);
          const std::uint16_t first = u16(d, 2);
          // Six bytes a cell between the first column and the closing last
          // column; the stated last column is not trusted.
          const std::size_t n = (d.size() - 6) / 6;
          for (std::size_t i = 0; i < n && first + i <= 0xFFFF; ++i) {
            Status s = add_rk(row, static_cast<std::uint16_t>(first + i), u16(d, 4 + 6 * i),
                              u32(d, 6 + 6 * i));
            if (!s) return s;
          }
          break;
        }
        case kNumber:
          pending_string.reset();
          if (d.size() >= 14) {
            Status s = add_number(u16(d, 0), u16(d, 2), u16(d, 4), f64(d, 6));
            if (!s) return s;
          }
          break;
        case kBoolErr:
          pending_string.reset();
          if (d.size() >= 8) {
            Status s = d[7] != 0 ? add(u16(d, 0), u16(d, 2), CellKind::Error, {})
                                 : add_boolean(u16(d, 0), u16(d, 2), d[6] != 0);
            if (!s) return s;
          }
          break;
        case kFormula: {
          pending_string.reset();
          if (d.size() < 14) break;
          const std::uint16_t row = u16(d, 0), col = u16(d, 2);
          if (static_cast<unsigned char>(d[12]) == 0xFF &&
              static_cast<unsigned char>(d[13]) == 0xFF) {
            // Not a number: the first byte says what the cached result is.
            Status s = Status::success();
            switch (d[6]) {
              case 0:  // text, in the STRING record that follows
                pending_string.emplace(row, col);
                break;
              case 1:
                s = add_boolean(row, col, d[8] != 0);
                break;
              case 2:
                s = add(row, col, CellKind::Error, {});
                break;
              default:  // an empty text: nothing to store
                break;
            }
            if (!s) return s;
          } else {
            Status s = add_number(row, col, u16(d, 4), f64(d, 6));
            if (!s) return s;
          }
          break;
        }
        case kString: {
          Continued in = with_continues(r, cursor);
          if (pending_string) {
            if (auto text = read_unicode_string(in, false)) {
              Status s = add_text(pending_string->first, pending_string->second, *text);
              if (!s) return s;
            }
          }
          pending_string.reset();
          break;
        }
        case kShrFmla:
        case kArray:
        case kTable:
        case kContinue:
          break;  // may sit between a formula and its STRING record
        case kBlank:
        case kMulBlank:
          pending_string.reset();  // styled but empty: not stored
          break;
        default:
          break;
      }
    }
    budget_.walked += cursor.pos() - position;
    if (budget_.walked > stream.size()) return damaged();
    return Status::success();
  }

 private:
  bool is_date(std::uint16_t xf) const { return xf < g_.xf_is_date.size() && g_.xf_is_date[xf]; }

  Status count(std::size_t text_bytes) {
    if (++budget_.cells > kMaxCellsPerWorkbook) return over_limit("xls 檔案的儲存格太多");
    budget_.text_bytes += text_bytes;
    if (budget_.text_bytes > kMaxWorkbookTextBytes) return CellBudget::too_much_text();
    return Status::success();
  }
  Status add(std::uint16_t row, std::uint16_t col, CellKind kind, std::string_view text) {
    if (Status s = count(text.size()); !s) return s;
    return sheet_.add(row, col, kind, text);
  }
  Status add_boolean(std::uint16_t row, std::uint16_t col, bool value) {
    if (Status s = count(0); !s) return s;
    return sheet_.add_boolean(row, col, value);
  }
  Status add_text(std::uint16_t row, std::uint16_t col, std::string_view text) {
    return add(row, col, CellKind::Text, text);
  }
  Status add_number(std::uint16_t row, std::uint16_t col, std::uint16_t xf, double v) {
    if (Status s = count(0); !s) return s;
    return sheet_.add_number(row, col, is_date(xf) ? CellKind::Date : CellKind::Number, v);
  }
  Status add_rk(std::uint16_t row, std::uint16_t col, std::uint16_t xf, std::uint32_t rk) {
    const bool times100 = rk & 1;
    if (rk & 2) {
      const std::int32_t whole = static_cast<std::int32_t>(rk) >> 2;  // arithmetic shift
      if (!times100 && !is_date(xf)) {
        if (Status s = count(0); !s) return s;
        return sheet_.add_integer(row, col, whole);
      }
      return add_number(row, col, xf, times100 ? whole / 100.0 : whole);
    }
    const double v = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
    return add_number(row, col, xf, times100 ? v / 100.0 : v);
  }

  const Globals& g_;
  Budget& budget_;
  WorkbookSheet& sheet_;
};

}  // namespace

Result<Workbook> read_xls_workbook(std::string_view bytes) {
  auto file = CompoundFile::open(bytes);
  if (!file) return file.error();
  const char* name = file->has_stream("Workbook") ? "Workbook" : "Book";
  if (!file->has_stream(name)) {
    // A password-protected xlsx is a compound file holding an encrypted package.
    if (file->has_stream("EncryptedPackage")) return Error{"檔案有設密碼"};
    return Error{"xls 檔案裡找不到活頁簿"};
  }
  auto stream = file->read_stream(name, kMaxInflatedBytes);
  if (!stream) return stream.error();

  auto globals = read_globals(*stream);
  if (!globals) return globals.error();

  Workbook book;
  Budget budget;
  // A position claimed by two sheets is a damaged file; reading it once
  // keeps such a file from multiplying its cells.
  std::unordered_set<std::uint32_t> read_positions;
  for (const SheetRef& ref : globals->sheets) {
    if (!ref.worksheet) continue;
    WorkbookSheet sheet;
    sheet.name = ref.name;
    if (!read_positions.insert(ref.position).second) {
      sheet.readable = false;
    } else {
      Status s = SheetReader(*globals, budget, sheet).read(*stream, ref.position);
      if (!s) return s.error();
    }
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

}  // namespace kv
