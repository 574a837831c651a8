// The import preview: the sheet choice, the first guesses of shape, column and
// header rows, and the list text an import leaves behind.
#include "import/import_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Strings = std::vector<std::string>;

std::string lines(const std::string& prefix, int n) {
  std::string s;
  // Each line is the prefix with its index, a TAB, then seven times the index, so lines("a", 2)
  // gives "a0\t0\na1\t7\n"; no line has a header word, so callers prepend one when they want a
  // header.
  for (int i = 0; i < n; ++i) s += prefix + std::to_string(i) + "\t" + std::to_string(i * 7) + "\n";
  return s;
}

TEST(ChooseImportSheet, HeaderFirstThenMostLinesThenEarliest) {
  const Sheet summary{"Summary", lines("總計", 40)};
  const Sheet names{"名單", "姓名\t部門\n" + lines("人", 11)};
  const Sheet five_a{"A", lines("a", 5)};
  const Sheet five_b{"B", lines("b", 5)};
  const Sheet blank_lines{"C", "x\n\n\n\n\n\n"};
  // Summary has 40 lines but no header, and names has a header line over 11 rows; names wins in
  // either order, so a header outranks line count.
  EXPECT_EQ(choose_import_sheet({summary, names}), 1u);
  EXPECT_EQ(choose_import_sheet({names, summary}), 0u);
  EXPECT_EQ(choose_import_sheet({five_a, five_b}), 0u);
  // Sheet C is "x" and five empty lines, six in all, one more than the five of A.
  EXPECT_EQ(choose_import_sheet({five_a, blank_lines}), 1u);  // blank lines count as lines
  EXPECT_EQ(choose_import_sheet({}), 0u);

  // The text passed in belongs to Summary, but the preview switches to the chosen sheet and takes
  // that sheet's text; the header row is skipped, so 11 entries remain, starting at 人0.
  auto p = make_import_preview("book.xlsx", summary.text, {summary, names});
  EXPECT_EQ(p.sheet_index, 1u);
  EXPECT_EQ(p.text, names.text);
  EXPECT_EQ(p.options.shape, TextShape::Table);
  EXPECT_EQ(p.options.skip_rows, 1u);
  EXPECT_EQ(p.entries.size(), 11u);
  EXPECT_EQ(p.entries.front(), "人0");
}

TEST(MakeImportPreview, FirstGuesses) {
  struct Case {
    const char* what;
    std::string text;
    bool workbook;
    TextShape shape;
    std::size_t column;
    std::size_t skip_rows;
    Strings titles;
    Strings entries;
    std::size_t column_count;
  } cases[] = {
      {"CSV with a name header beating a number header",
       "編號,姓名,部門\n1,王小明,業務\n2,李四,會計\n",
       false,
       TextShape::Table,
       1,
       1,
       {"編號", "姓名", "部門"},
       {"王小明", "李四"},
       3},
      {"pasted header word stays an item under Split",
       "姓名\n王小明、李四\n",
       false,
       TextShape::Split,
       0,
       0,
       {"姓名"},
       {"姓名", "王小明", "李四"},
       1},
      {"lines with a header line",
       "姓名\n王小明\n李四\n",
       false,
       TextShape::Lines,
       0,
       1,
       {"姓名"},
       {"王小明", "李四"},
       1},
      {"sheet without header starts at its first filled cell",
       "\t王小明\t1\n\t李四\t2\n",
       true,
       TextShape::Table,
       1,
       0,
       {"", "王小明", "1"},
       {"王小明", "李四"},
       3},
      {"table without header and a full first row",
       "a,1\nb,2\nc,3\n",
       false,
       TextShape::Table,
       0,
       0,
       {"a", "1"},
       {"a", "b", "c"},
       2},
      {"CSV (Macintosh): CR alone ends each line",
       "編號,姓名,部門\r1,王小明,\"業務, 北區\"\r2,李四,會計\r",
       false,
       TextShape::Table,
       1,
       1,
       {"編號", "姓名", "部門"},
       {"王小明", "李四"},
       3},
      {"old Mac text of names, one a line",
       "姓名\r王小明\r\r李四\r張三",
       false,
       TextShape::Lines,
       0,
       1,
       {"姓名"},
       {"王小明", "李四", "張三"},
       1},
      {"empty text", "", false, TextShape::Lines, 0, 0, {}, {}, 1},
  };
  // A case with no sheets is read as plain text rather than as a workbook. The first guess never
  // sets a second column. In the first case the 姓名 column (index 1) is chosen over the 編號 column
  // at index 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sheet> sheets;
    if (c.workbook) sheets.push_back(Sheet{"工作表1", c.text});
    auto p = make_import_preview("src", c.text, sheets);
    EXPECT_EQ(p.options.shape, c.shape);
    EXPECT_EQ(p.options.column, c.column);
    EXPECT_EQ(p.options.skip_rows, c.skip_rows);
    EXPECT_EQ(p.options.second_column, std::nullopt);
    EXPECT_EQ(p.column_titles, c.titles);
    EXPECT_EQ(p.entries, c.entries);
    EXPECT_EQ(p.column_count, c.column_count);
  }
}

// Of 80 columns, only 60 are offered, yet the header 姓名 at index 70 is still found. Its title and
// the column choice keep index 70 rather than being cut at 60.
TEST(MakeImportPreview, WideTableKeepsTheHeaderColumnBeyondTheOfferedColumns) {
  std::string header;
  std::string row;
  // Every field, the last one too, is followed by a TAB.
  for (int i = 0; i < 80; ++i) {
    header += (i == 70 ? std::string("姓名") : "c" + std::to_string(i)) + "\t";
    row += (i == 70 ? std::string("王小明") : std::to_string(i)) + "\t";
  }
  const std::string text = header + "\n" + row + "\n";
  auto p = make_import_preview("wide.xlsx", text, {Sheet{"s", text}});
  EXPECT_EQ(p.options.column, 70u);
  EXPECT_EQ(p.column_count, 60u);
  EXPECT_EQ(p.column_titles.at(70), "姓名");
  EXPECT_EQ(p.entries, Strings{"王小明"});
}

TEST(RefreshImportPreview, RedoesTheGuessesButKeepsDedupeAndSheet) {
  const Sheet a{"A", "x\nx\ny\n"};
  const Sheet b{"B", "姓名,號碼\n王,1\n王,2\n李,3\n"};
  auto p = make_import_preview("book.ods", a.text, {a, b});
  ASSERT_EQ(p.sheet_index, 1u);
  p.options.dedupe = true;
  p.options.second_column = 1;
  p.options.shape = TextShape::Lines;
  // The dialog switches to the first sheet.
  p.sheet_index = 0;
  p.text = p.sheets[0].text;
  // Refresh guesses shape and columns again from sheet A, dropping the second column and the Lines
  // shape. The dedupe flag and the sheet index are kept. With dedupe on, x x y becomes x y, and
  // one duplicate is counted.
  refresh_import_preview(p);
  EXPECT_EQ(p.sheet_index, 0u);
  EXPECT_TRUE(p.options.dedupe);
  EXPECT_EQ(p.options.second_column, std::nullopt);
  EXPECT_EQ(p.options.shape, TextShape::Table);  // a workbook is always a table
  EXPECT_EQ(p.entries, (Strings{"x", "y"}));
  EXPECT_EQ(p.duplicates, 1u);
}

TEST(ImportPreviewChars, EachCharacterBeyondAsciiOnceFromEveryText) {
  // From the source name, every sheet's name and text (the one not chosen
  // too: the dialog may switch to it), each once in the order first met; an
  // ill-formed byte is shown as U+FFFD, so that glyph is wanted too.
  const Sheet a{"名冊", "王小明\t王\n"};
  const Sheet b{"Å", "李四,\xff王\n"};
  // Characters already met are not repeated: the 名 of 名冊 and the second 王 add nothing. ASCII, such
  // as .xlsx and the comma, is left out.
  const auto p = make_import_preview("名單.xlsx", a.text, {a, b});
  EXPECT_EQ(import_preview_chars(p), "名單王小明冊Å李四\xEF\xBF\xBD");
  // Text that is all ASCII needs no extra glyphs, so the result is empty.
  EXPECT_EQ(import_preview_chars(make_import_preview("a.txt", "abc\n", {})), "");
}

TEST(ImportedListText, AppendsOnItsOwnLine) {
  struct Case {
    const char* base;
    Strings entries;
    const char* text;
  } cases[] = {
      {"", {"王小明", "李四"}, "王小明\n李四"},
      {"張三", {"王小明"}, "張三\n王小明"},
      {"張三\n", {"王小明"}, "張三\n王小明"},
      {"張三\r\n", {"王小明"}, "張三\r\n王小明"},
      {"張三", {}, "張三\n"},
  };
  // An empty base gives the entries joined by plain LF with no newline at the end. A base without
  // a line end gets LF before the first entry, and an existing CRLF is kept as it is. With no
  // entries, the base still gains its newline.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(imported_list_text(c.base, c.entries), c.text);
  }
}

}  // namespace
}  // namespace kv
