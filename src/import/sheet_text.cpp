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

std::string cell_kind_text(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Integer:
      return std::to_string(cell.integer);
    case CellKind::Number:
    case CellKind::Date:
      return number_cell_text(cell.number);
    case CellKind::Text:
      return cell.text;
    case CellKind::Boolean:
      return cell.boolean ? "true" : "false";
    case CellKind::Error:
    case CellKind::Empty:
      return {};
  }
  return {};
}

std::string clean_cell_text(std::string_view text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  std::string_view t = trimmed_view(flat);
  if (t.find_first_of("\",") == std::string_view::npos) return std::string(t);
  std::string quoted;
  quoted.reserve(t.size() + 2);
  quoted += '"';
  for (char c : t) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// ---- The sheet's rows ----

namespace {

// The stored cells in row and column order. Readers usually store them in that
// order already, and then no index (eight bytes a cell) is built.
class OrderedCells {
 public:
  explicit OrderedCells(const std::vector<Cell>& cells) : cells_(cells) {
    auto before = [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    const bool none_empty = std::none_of(cells.begin(), cells.end(),
                                         [](const Cell& c) { return c.kind == CellKind::Empty; });
    if (none_empty && std::is_sorted(cells.begin(), cells.end(), before)) return;
    indexed_ = true;
    index_.reserve(cells.size());
    for (const Cell& c : cells)
      if (c.kind != CellKind::Empty) index_.push_back(&c);
    std::stable_sort(index_.begin(), index_.end(),
                     [&](const Cell* a, const Cell* b) { return before(*a, *b); });
  }
  std::size_t size() const { return indexed_ ? index_.size() : cells_.size(); }
  const Cell& operator[](std::size_t i) const { return indexed_ ? *index_[i] : cells_[i]; }

 private:
  const std::vector<Cell>& cells_;
  std::vector<const Cell*> index_;
  bool indexed_ = false;
};

// Stands in for the text to learn its length, so that the text is allocated
// once at its size rather than grown to as much as twice that.
struct ByteCount {
  std::size_t bytes = 0;
  std::size_t size() const { return bytes; }
  void append(std::size_t count, char) { bytes += count; }
  ByteCount& operator+=(const std::string& s) {
    bytes += s.size();
    return *this;
  }
  ByteCount& operator+=(char) {
    ++bytes;
    return *this;
  }
};

template <class Out>
Status write_rows(const WorkbookSheet& sheet, const OrderedCells& cells, Out& out) {
  std::uint32_t min_col = cells[0].col;
  std::uint32_t max_col = cells[0].col;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    min_col = std::min(min_col, cells[k].col);
    max_col = std::max(max_col, cells[k].col);
  }
  const std::uint64_t tabs_per_row = std::uint64_t{max_col} - min_col;

  std::vector<std::pair<std::uint32_t, std::string>> row_texts;
  std::size_t i = 0;
  while (i < cells.size()) {
    const std::uint32_t row = cells[i].row;
    row_texts.clear();
    std::uint64_t text_bytes = 0;
    bool any = false;
    for (; i < cells.size() && cells[i].row == row; ++i) {
      // Of two cells at one place, the one stored last wins.
      if (i + 1 < cells.size() && cells[i + 1].row == row && cells[i + 1].col == cells[i].col)
        continue;
      std::string t = clean_cell_text(cell_kind_text(cells[i]));
      if (t.empty()) continue;
      any = true;
      text_bytes += t.size();
      row_texts.emplace_back(cells[i].col, std::move(t));
    }
    if (!any) continue;
    const std::uint64_t row_bytes = text_bytes + tabs_per_row + 1;
    if (out.size() + row_bytes > kMaxSheetTextBytes)
      return Error{"工作表「" + sheet.name + "」的內容超過 " +
                       std::to_string(kMaxSheetTextBytes >> 20) + " MB",
                   0};
    std::uint64_t tabs = 0;
    for (auto& [col, t] : row_texts) {
      const std::uint64_t want = std::uint64_t{col} - min_col;
      out.append(static_cast<std::size_t>(want - tabs), '\t');
      tabs = want;
      out += t;
    }
    out.append(static_cast<std::size_t>(tabs_per_row - tabs), '\t');
    out += '\n';
  }
  return Status::success();
}

}  // namespace

Result<std::string> sheet_text(const WorkbookSheet& sheet) {
  // Walk only the stored cells, sorted: a sheet may hold two cells a million
  // rows apart, and the empty rows between them must cost nothing.
  const OrderedCells cells(sheet.cells);
  if (cells.size() == 0) return std::string();
  // Measured first: the text is the import's largest piece, and it stays
  // while the import dialog is open.
  ByteCount count;
  if (Status st = write_rows(sheet, cells, count); !st) return st.error();
  std::string out;
  out.reserve(count.size());
  if (Status st = write_rows(sheet, cells, out); !st) return st.error();
  return out;
}

// ---- The workbook's sheets ----

Result<std::vector<Sheet>> workbook_sheets(const Workbook& book) {
  std::vector<Sheet> sheets;
  for (const WorkbookSheet& ws : book.sheets) {
    if (!ws.readable) continue;
    Result<std::string> text = sheet_text(ws);
    if (!text) return text.error();
    if (text->empty()) continue;
    sheets.push_back(Sheet{ws.name, std::move(*text)});
  }
  return sheets;
}

}  // namespace kv
