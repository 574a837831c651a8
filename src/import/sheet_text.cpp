// Sections: cell texts, the sheet's rows, the workbook's sheets.
#include "import/sheet_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "model/model.h"

namespace kv {

// ---- Cell texts ----

std::string number_cell_text(double value) {
  if (!std::isfinite(value)) return {};
  if (value == 0.0) return "0";  // -0.0 too
  // The shortest digits that read back as the same double come from the
  // scientific form; they are then written out in full. (Fixed notation would
  // print the exact binary value of a large number: 1.23456789012346E+20 must
  // give 123456789012346000000, not 123456789012345995264.)
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  std::string_view exp_text = sci.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // Digits before the decimal point.
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

namespace {

Error sheet_too_large(std::string_view name) {
  return over_limit("工作表「" + std::string(name) + "」的內容超過 " +
                    std::to_string(kMaxSheetTextBytes >> 20) + " MB");
}

// A cell text cleaned (see clean_cell_text) is the trimmed text, its TAB, LF
// and CR as spaces, and quoted when it holds a double quote or a comma. TAB,
// LF and CR are white space, so trimming before or after flattening is alike.
struct CleanText {
  std::string_view trimmed;
  bool quoted = false;
  std::size_t size = 0;
};

CleanText clean_text(std::string_view text) {
  CleanText c;
  c.trimmed = trimmed_view(text);
  c.size = c.trimmed.size();
  if (c.trimmed.find_first_of("\",") != std::string_view::npos) {
    c.quoted = true;
    c.size += 2 + static_cast<std::size_t>(std::count(c.trimmed.begin(), c.trimmed.end(), '"'));
  }
  return c;
}

void put_clean(std::string& out, const CleanText& c) {
  if (c.quoted) out += '"';
  for (char ch : c.trimmed) {
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    if (ch == '"') out += '"';
    out += ch;
  }
  if (c.quoted) out += '"';
}

}  // namespace

std::string clean_cell_text(std::string_view text) {
  const CleanText c = clean_text(text);
  std::string out;
  out.reserve(c.size);
  put_clean(out, c);
  return out;
}

// ---- The stored cells ----

// Each cell in the buffer: a byte of its kind (low three bits) and of what
// follows; its row and column when it does not stand right of the cell
// before it; its repeats when it has any; its text's size and its text.
// Numbers are LEB128.
namespace {

constexpr unsigned char kPlaced = 0x08;
constexpr unsigned char kRepeated = 0x10;
constexpr unsigned char kShared = 0x20;  // a shared string's number instead of the text

void put_number(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

std::uint64_t get_number(std::string_view in, std::size_t& at) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// The last block, or a new one when it has less than `need` bytes free.
// Blocks grow to 1 MiB: a buffer that is copied as it grows holds its old
// and new room at once.
std::string& block_with_room(std::vector<std::string>& blocks, std::size_t need) {
  if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < need) {
    constexpr std::size_t kFirst = 4096, kLargest = 1u << 20;
    const std::size_t room =
        blocks.empty() ? kFirst : std::min(kLargest, 2 * blocks.back().capacity());
    blocks.emplace_back().reserve(std::max(room, need));
  }
  return blocks.back();
}

}  // namespace

// ---- Shared strings ----

Status SharedStrings::add(std::string_view text) {
  if (places_.size() >= kMaxSharedStrings)
    return over_limit("共用字串超過 " + std::to_string(kMaxSharedStrings / 10'000) + " 萬個");
  if (text.size() > kMaxSharedStringBytes - bytes_)
    return over_limit("共用字串合計超過 " + std::to_string(kMaxSharedStringBytes >> 20) + " MB");
  const std::size_t need = text.size() + 10;  // with its size
  std::string& out = block_with_room(blocks_, need);
  places_.push_back((std::uint64_t{blocks_.size() - 1} << 32) | out.size());
  put_number(out, text.size());
  out += text;
  bytes_ += text.size();
  return Status::success();
}

std::string_view SharedStrings::operator[](std::size_t i) const {
  const std::uint64_t place = places_[i];
  const std::string_view block = blocks_[static_cast<std::size_t>(place >> 32)];
  std::size_t at = static_cast<std::size_t>(place & 0xFFFFFFFFu);
  const auto size = static_cast<std::size_t>(get_number(block, at));
  return block.substr(at, size);
}

Status WorkbookSheet::add(std::uint32_t row, std::uint32_t col, CellKind kind,
                          std::string_view text, std::uint32_t across, std::uint32_t down) {
  return put(row, col, static_cast<unsigned char>(kind), text, across, down, 0);
}

Status WorkbookSheet::add_shared(std::uint32_t row, std::uint32_t col, std::uint32_t index) {
  return put(row, col, static_cast<unsigned char>(CellKind::Text) | kShared, {}, 1, 1, index);
}

Status WorkbookSheet::put(std::uint32_t row, std::uint32_t col, unsigned char head,
                          std::string_view text, std::uint32_t across, std::uint32_t down,
                          std::uint32_t shared_index) {
  // The text and at most 41 bytes of the rest.
  const std::size_t need = text.size() + 41;
  if (need > kMaxSheetTextBytes - bytes_) return sheet_too_large(name);
  std::string& out = block_with_room(blocks_, need);
  const std::size_t before = out.size();
  const bool placed = count_ == 0 || row != last_row_ || col != last_col_ + 1;
  const bool repeated = across != 1 || down != 1;
  out += static_cast<char>(head | (placed ? kPlaced : 0) | (repeated ? kRepeated : 0));
  if (placed) {
    put_number(out, row);
    put_number(out, col);
  }
  if (repeated) {
    put_number(out, across);
    put_number(out, down);
  }
  if (head & kShared) {
    put_number(out, shared_index);
  } else {
    put_number(out, text.size());
    out += text;
  }
  bytes_ += out.size() - before;
  ++count_;
  last_row_ = row;
  last_col_ = col;
  return Status::success();
}

namespace {

// The cell at `at` of one block into `c`; gives where the next one starts.
std::size_t decode(std::string_view in, std::size_t at, const SharedStrings* shared, Cell& c) {
  const auto head = static_cast<unsigned char>(in[at++]);
  c.kind = static_cast<CellKind>(head & 0x07);
  if (head & kPlaced) {
    c.row = static_cast<std::uint32_t>(get_number(in, at));
    c.col = static_cast<std::uint32_t>(get_number(in, at));
  } else {
    ++c.col;
  }
  c.across = c.down = 1;
  if (head & kRepeated) {
    c.across = static_cast<std::uint32_t>(get_number(in, at));
    c.down = static_cast<std::uint32_t>(get_number(in, at));
  }
  if (head & kShared) {
    c.text = (*shared)[static_cast<std::size_t>(get_number(in, at))];
    return at;
  }
  const auto size = static_cast<std::size_t>(get_number(in, at));
  c.text = in.substr(at, size);
  return at + size;
}

}  // namespace

bool WorkbookSheet::next(std::uint64_t& at, Cell& c) const {
  std::size_t block = static_cast<std::size_t>(at >> 32);
  std::size_t offset = static_cast<std::size_t>(at & 0xFFFFFFFFu);
  while (block < blocks_.size() && offset >= blocks_[block].size()) {
    ++block;
    offset = 0;
  }
  if (block >= blocks_.size()) return false;
  offset = decode(blocks_[block], offset, shared_.get(), c);
  at = (std::uint64_t{block} << 32) | offset;
  return true;
}

void WorkbookSheet::decode_at(std::uint64_t at, Cell& c) const { next(at, c); }

Status WorkbookSheet::add_integer(std::uint32_t row, std::uint32_t col, std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return add(row, col, CellKind::Integer,
             std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

Status WorkbookSheet::add_number(std::uint32_t row, std::uint32_t col, CellKind kind,
                                 double value) {
  return add(row, col, kind, number_cell_text(value));
}

Status WorkbookSheet::add_boolean(std::uint32_t row, std::uint32_t col, bool value) {
  return add(row, col, CellKind::Boolean, value ? "true" : "false");
}

void WorkbookSheet::clear_cells() {
  std::vector<std::string>().swap(blocks_);
  shared_.reset();
  bytes_ = 0;
  count_ = 0;
}

// ---- The sheet's rows ----

namespace {

// The stored cells in row and column order. Readers usually store them in
// that order already, and then they are decoded as they come; otherwise an
// index of their places (sixteen bytes a cell) is sorted first.
class OrderedCells {
 public:
  explicit OrderedCells(const WorkbookSheet& sheet) : sheet_(sheet) {
    bool sorted = true;
    bool first = true;
    Cell prev;
    sheet.each_stored([&](const Cell& c) {
      if (!first && (c.row < prev.row || (c.row == prev.row && c.col < prev.col))) sorted = false;
      first = false;
      prev = c;
    });
    if (sorted) return;
    index_.reserve(sheet.size());
    Cell c;
    for (std::uint64_t at = 0, from = 0; sheet.next(at, c); from = at)
      index_.push_back(Place{c.row, c.col, from});
    std::stable_sort(index_.begin(), index_.end(), [](const Place& a, const Place& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
  }

  // Back to the first cell.
  void rewind() {
    at_ = 0;
    k_ = 0;
    cell_ = Cell{};
  }
  // The next cell in order, or false at the end.
  bool next(Cell& out) {
    if (index_.empty()) {
      if (!sheet_.next(at_, cell_)) return false;
      out = cell_;
      return true;
    }
    if (k_ >= index_.size()) return false;
    const Place& p = index_[k_++];
    // Decoded as if after the cell to its left: the place it holds either way.
    out.row = p.row;
    out.col = p.col - 1;
    sheet_.decode_at(p.at, out);
    return true;
  }

 private:
  struct Place {
    std::uint32_t row, col;
    std::uint64_t at;
  };
  const WorkbookSheet& sheet_;
  std::vector<Place> index_;
  std::uint64_t at_ = 0;
  std::size_t k_ = 0;
  Cell cell_;
};

// Stands in for the text to learn its length, so that the text is allocated
// once at its size rather than grown to as much as twice that.
struct ByteCount {
  std::size_t bytes = 0;
  std::size_t size() const { return bytes; }
  void append(std::size_t count, char) { bytes += count; }
  ByteCount& operator+=(char) {
    ++bytes;
    return *this;
  }
};

void put_clean(ByteCount& out, const CleanText& c) { out.bytes += c.size; }
// The last `n` bytes written, `times` times more.
void repeat_tail(ByteCount& out, std::size_t n, std::uint64_t times) {
  out.bytes += static_cast<std::size_t>(n * times);
}
void repeat_tail(std::string& out, std::size_t n, std::uint64_t times) {
  const std::size_t from = out.size() - n;
  for (std::uint64_t t = 0; t < times; ++t) out.append(out, from, n);
}

CleanText shown(const Cell& c) {
  return c.kind == CellKind::Error ? CleanText{} : clean_text(c.text);
}

template <class Out>
Status write_rows(const WorkbookSheet& sheet, OrderedCells& cells, Out& out) {
  cells.rewind();
  Cell c;
  if (!cells.next(c)) return Status::success();
  std::uint64_t min_col = c.col;
  std::uint64_t max_col = std::uint64_t{c.col} + c.across - 1;
  while (cells.next(c)) {
    min_col = std::min<std::uint64_t>(min_col, c.col);
    max_col = std::max<std::uint64_t>(max_col, std::uint64_t{c.col} + c.across - 1);
  }
  const std::uint64_t tabs_per_row = max_col - min_col;

  cells.rewind();
  std::vector<Cell> row;  // one row's cells, the later of two at one place only
  bool more = cells.next(c);
  while (more) {
    row.clear();
    const std::uint32_t r = c.row;
    do {
      if (!row.empty() && row.back().col == c.col)
        row.back() = c;
      else
        row.push_back(c);
      more = cells.next(c);
    } while (more && c.row == r);

    std::uint64_t text_bytes = 0;
    for (const Cell& x : row) text_bytes += shown(x).size * std::uint64_t{x.across};
    if (text_bytes == 0) continue;
    const std::uint64_t down = row.front().down;
    const std::uint64_t row_bytes = text_bytes + tabs_per_row + 1;
    const std::uint64_t room = kMaxSheetTextBytes - out.size();
    if (row_bytes > room || down > room / row_bytes) return sheet_too_large(sheet.name);
    std::uint64_t tabs = 0;
    for (const Cell& x : row) {
      const CleanText t = shown(x);
      if (t.size == 0) continue;
      for (std::uint64_t a = 0; a < x.across; ++a) {
        const std::uint64_t want = x.col + a - min_col;
        out.append(static_cast<std::size_t>(want - tabs), '\t');
        tabs = want;
        put_clean(out, t);
      }
    }
    out.append(static_cast<std::size_t>(tabs_per_row - tabs), '\t');
    out += '\n';
    if (down > 1) repeat_tail(out, static_cast<std::size_t>(row_bytes), down - 1);
  }
  return Status::success();
}

}  // namespace

namespace {

// The sheet's text, when it fits in `room` (what is left of the workbook's).
Result<std::string> sheet_text_within(const WorkbookSheet& sheet, std::uint64_t room) {
  // Walk only the stored cells, sorted: a sheet may hold two cells a million
  // rows apart, and the empty rows between them must cost nothing.
  if (sheet.empty()) return std::string();
  OrderedCells cells(sheet);
  // Measured first: the text is the import's largest piece, and it stays
  // while the import dialog is open.
  ByteCount count;
  if (Status st = write_rows(sheet, cells, count); !st) return st.error();
  // Every sheet's text is kept until the dialog closes: a narrow sheet part
  // shown by a thousand sheet entries, or cells far apart that leave rows of
  // TABs, must not make them gigabytes together.
  if (count.size() > room)
    return over_limit("各工作表的內容合計超過 " + std::to_string(kMaxWorkbookTextBytes >> 20) +
                      " MB");
  std::string out;
  out.reserve(count.size());
  if (Status st = write_rows(sheet, cells, out); !st) return st.error();
  return out;
}

}  // namespace

Result<std::string> sheet_text(const WorkbookSheet& sheet) {
  return sheet_text_within(sheet, kMaxWorkbookTextBytes);
}

// ---- The workbook's sheets ----

Result<std::vector<Sheet>> workbook_sheets(const Workbook& book) {
  std::vector<Sheet> sheets;
  std::uint64_t room = kMaxWorkbookTextBytes;
  for (const WorkbookSheet& ws : book.sheets) {
    if (!ws.readable) continue;
    Result<std::string> text = sheet_text_within(ws, room);
    if (!text) return text.error();
    if (text->empty()) continue;
    room -= text->size();
    sheets.push_back(Sheet{ws.name, std::move(*text)});
  }
  return sheets;
}

Result<std::vector<Sheet>> workbook_sheets(Workbook&& book) {
  std::vector<Sheet> sheets;
  std::uint64_t room = kMaxWorkbookTextBytes;
  for (WorkbookSheet& ws : book.sheets) {
    if (!ws.readable) continue;
    Result<std::string> text = sheet_text_within(ws, room);
    ws.clear_cells();
    if (!text) return text.error();
    if (text->empty()) continue;
    room -= text->size();
    sheets.push_back(Sheet{std::move(ws.name), std::move(*text)});
  }
  return sheets;
}

}  // namespace kv
