// Cutting an imported text into a table of cells, finding the header cell that
// names the column of names (or numbers), and extracting the entries to import
// under the user's choices.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/text_decode.h"

namespace kv {

// Rows of trimmed cells; rows may differ in length, and no row has only empty cells.
using TableRows = std::vector<std::vector<std::string>>;

struct HeaderCell {
  std::size_t row = 0;  // into the rows parse_table_text gives
  std::size_t column = 0;
  bool operator==(const HeaderCell&) const = default;
};

// The user's choices in the import dialog.
struct ImportOptions {
  std::optional<std::size_t> second_column;  // appended after the name (Table only)
  TextShape shape = TextShape::Lines;
  std::size_t column = 0;     // column of the names (Table)
  std::size_t skip_rows = 0;  // leading rows, non-blank lines or non-blank items left out
  bool dedupe = false;        // keep only the first of equal entries
};

struct ListExtraction {
  std::vector<std::string> entries;
  std::size_t duplicates = 0;  // entries equal to an earlier one, counted before de-duplication
};

// CSV when the text holds no TAB, else TSV; quoted cells may hold delimiters,
// doubled quotes and line breaks (which become spaces).
TableRows parse_table_text(std::string_view text);
// The rows parse_table_text gives, one at a time, until `on_row` returns false.
// The text of a sheet whose few cells lie far apart is mostly empty cells, a
// string apiece once cut: walked this way, only one row is held at a time.
void each_table_row(std::string_view text,
                    const std::function<bool(const std::vector<std::string>&)>& on_row);
// Row `index` of the rows parse_table_text gives, or no cells.
std::vector<std::string> table_row(std::string_view text, std::size_t index);

// The first cell of the first six rows that is a name header word (Name, 姓名,
// ...), else the first that is a number header word (No, ID, 編號, ...).
std::optional<HeaderCell> find_header_cell(std::string_view text);

ListExtraction parse_list_text(std::string_view text, const ImportOptions& options);

}  // namespace kv
