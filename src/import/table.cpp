// Sections: the table parser, header words, list extraction.
#include "import/table.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "model/model.h"

namespace kv {

// ---- The table parser ----

namespace {

// Hands each row with content to `on_row` (which may take its cells) until it
// returns false. Every character the state machine reacts to is ASCII, so the
// text can be walked byte by byte without cutting a UTF-8 sequence.
template <class OnRow>
void walk_rows(std::string_view text, OnRow&& on_row) {
  const char delim = std::memchr(text.data(), '\t', text.size()) ? '\t' : ',';
  // A CR outside quotes is dropped, unless CRs alone end the lines.
  const char line_end = line_end_of(text);
  std::vector<std::string> row;
  std::size_t last_width = 0;
  std::string cell;
  bool row_has_text = false;
  bool inside = false;

  auto end_cell = [&] {
    std::string_view t = trimmed_view(cell);
    if (!t.empty()) row_has_text = true;
    if (t.size() == cell.size()) {
      row.push_back(std::move(cell));
    } else {
      row.emplace_back(t);
    }
    cell.clear();
  };
  auto end_row = [&] {
    last_width = row.size();
    const bool go_on = !row_has_text || on_row(row);
    row.clear();
    row.reserve(last_width);
    row_has_text = false;
    return go_on;
  };

  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (inside) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          cell.push_back('"');
          i += 2;
        } else {
          inside = false;  // the next character is handled outside the quotes
          ++i;
        }
      } else if (c == '\n' || c == '\r') {
        cell.push_back(' ');
        ++i;
      } else {
        // Copy the plain run up to the next character that matters.
        std::size_t j = i + 1;
        while (j < n && text[j] != '"' && text[j] != '\n' && text[j] != '\r') ++j;
        cell.append(text.data() + i, j - i);
        i = j;
      }
      continue;
    }
    if (c == '"') {
      if (is_blank(cell)) {
        cell.clear();
        inside = true;
      } else {
        cell.push_back('"');
      }
      ++i;
    } else if (c == delim) {
      end_cell();
      ++i;
    } else if (c == line_end) {
      end_cell();
      if (!end_row()) return;
      ++i;
    } else if (c == '\r') {
      ++i;
    } else {
      std::size_t j = i + 1;
      while (j < n && text[j] != '"' && text[j] != delim && text[j] != '\n' && text[j] != '\r') ++j;
      cell.append(text.data() + i, j - i);
      i = j;
    }
  }
  end_cell();
  end_row();
}

// The rows with content, at most `max_rows` of them (0: no limit).
TableRows parse_rows(std::string_view text, std::size_t max_rows) {
  TableRows rows;
  if (max_rows == 0) {
    // One row per line is the usual case; reserving spares the regrowth of a
    // large table.
    const char line_end = line_end_of(text);
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), line_end));
    rows.reserve(lines + 1);
  }
  walk_rows(text, [&](std::vector<std::string>& row) {
    rows.push_back(std::move(row));
    return max_rows == 0 || rows.size() < max_rows;
  });
  return rows;
}

// ---- Header words ----

constexpr std::string_view kNameWords[] = {"name", "姓名", "名字",     "名稱",     "選項",
                                           "品名", "店名", "員工姓名", "會員姓名", "客戶姓名"};
constexpr std::string_view kNumberWords[] = {
    "no", "id", "編號", "號碼", "序號", "工號", "抽獎號碼", "摸彩編號", "會員編號", "員工編號"};
constexpr std::size_t kHeaderRows = 6;

// The header words are ASCII letters and CJK ideographs; the only characters
// whose lower case is an ASCII letter are the ASCII capitals (and the Kelvin
// sign, whose k is in no header word), so ASCII lower-casing compares exactly
// as full Unicode lower-casing would.
bool equals_lowered(std::string_view cell, std::string_view word) {
  if (cell.size() != word.size()) return false;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

template <std::size_t N>
std::optional<HeaderCell> find_word(const TableRows& rows, const std::string_view (&words)[N]) {
  for (std::size_t r = 0; r < rows.size() && r < kHeaderRows; ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      for (std::string_view w : words)
        if (equals_lowered(rows[r][c], w)) return HeaderCell{r, c};
  return std::nullopt;
}

}  // namespace

TableRows parse_table_text(std::string_view text) { return parse_rows(text, 0); }

void each_table_row(std::string_view text,
                    const std::function<bool(const std::vector<std::string>&)>& on_row) {
  walk_rows(text, [&](std::vector<std::string>& row) { return on_row(row); });
}

std::vector<std::string> table_row(std::string_view text, std::size_t index) {
  TableRows rows = parse_rows(text, index + 1);
  if (rows.size() <= index) return {};
  return std::move(rows[index]);
}

std::optional<HeaderCell> find_header_cell(std::string_view text) {
  // Only the first rows matter: no need to cut a whole 8 MB file into cells.
  TableRows rows = parse_rows(text, kHeaderRows);
  if (auto hit = find_word(rows, kNameWords)) return hit;
  return find_word(rows, kNumberWords);
}

// ---- List extraction ----

ListExtraction parse_list_text(std::string_view text, const ImportOptions& options) {
  ListExtraction out;
  switch (options.shape) {
    case TextShape::Lines: {
      LineCursor cursor(text);
      if (options.skip_rows > 0) {
        auto first = skip_lines(cursor, options.skip_rows);
        if (!first) break;
        out.entries.push_back(std::move(*first));
      }
      while (auto line = next_line(cursor)) {
        std::string_view t = trimmed_view(*line);
        if (!t.empty()) out.entries.emplace_back(t);
      }
      break;
    }
    case TextShape::Split: {
      ItemCursor cursor(text);
      if (options.skip_rows > 0) {
        auto first = skip_split_items(cursor, options.skip_rows);
        if (!first) break;
        out.entries.push_back(std::move(*first));
      }
      while (auto item = next_separated_item(cursor)) {
        std::string_view t = trimmed_view(*item);
        if (!t.empty()) out.entries.emplace_back(t);
      }
      break;
    }
    case TextShape::Table: {
      const bool join = options.second_column && *options.second_column != options.column;
      std::size_t r = 0;
      each_table_row(text, [&](const std::vector<std::string>& row) {
        if (r++ < options.skip_rows) return true;
        std::string_view first = options.column < row.size() ? std::string_view(row[options.column])
                                                             : std::string_view();
        std::string entry;
        if (join) {
          const std::size_t sc = *options.second_column;
          std::string joined(first);
          joined += ' ';
          if (sc < row.size()) joined += row[sc];
          entry = trimmed_copy(joined);
        } else {
          entry = std::string(first);
        }
        if (!entry.empty()) out.entries.push_back(std::move(entry));
        return true;
      });
      break;
    }
  }

  std::unordered_set<std::string_view> seen;
  seen.reserve(out.entries.size());
  std::vector<std::string> kept;
  if (options.dedupe) kept.reserve(out.entries.size());
  for (auto& e : out.entries) {
    if (!seen.insert(e).second) {
      ++out.duplicates;
    } else if (options.dedupe) {
      kept.push_back(e);  // a copy: `seen` still points into out.entries
    }
  }
  if (options.dedupe) {
    seen.clear();
    out.entries = std::move(kept);
  }
  return out;
}

}  // namespace kv
