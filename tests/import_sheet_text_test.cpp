// Workbook cells to sheet text: the number rule, cell kinds, cleaning and
// quoting, the used rectangle, sparse sheets and the size cap.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "import/sheet_text.h"
#include "import/table.h"

namespace kv {
namespace {

Cell text_cell(std::uint32_t row, std::uint32_t col, std::string text) {
  Cell c;
  c.row = row;
  c.col = col;
  c.kind = CellKind::Text;
  c.text = std::move(text);
  return c;
}

Cell number_cell(std::uint32_t row, std::uint32_t col, double v, CellKind kind = CellKind::Number) {
  Cell c;
  c.row = row;
  c.col = col;
  c.kind = kind;
  c.number = v;
  return c;
}

TEST(NumberCellText, ShortestRoundTripNeverInExponentForm) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {3.0, "3"},
      {-0.0, "0"},
      {-42.0, "-42"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {9007199254740992.0, "9007199254740992"},
      {1e-7, "0.0000001"},
      {-0.000123, "-0.000123"},
      {0.1 + 0.2, "0.30000000000000004"},
      {45351.5732638889, "45351.5732638889"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789012346000000.0, "123456789012346000000"},  // not its exact binary value
      {1e300, "1" + std::string(300, '0')},
      {1.5, "1.5"},
      {100.0, "100"},
      {12.0625, "12.0625"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_cell_text(c.value), c.text);
  }
  // The extremes still print in full and read back exactly.
  for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                   -std::numeric_limits<double>::min(), 123.456e-200}) {
    std::string t = number_cell_text(v);
    EXPECT_EQ(t.find_first_of("eE"), std::string::npos) << t;
    double back = 0;
    std::from_chars(t.data(), t.data() + t.size(), back);
    EXPECT_EQ(back, v) << t;
  }
}

TEST(CellKindText, EveryKind) {
  Cell integer;
  integer.kind = CellKind::Integer;
  integer.integer = -7;
  Cell big;
  big.kind = CellKind::Integer;
  big.integer = std::numeric_limits<std::int64_t>::min();
  Cell yes;
  yes.kind = CellKind::Boolean;
  yes.boolean = true;
  Cell no;
  no.kind = CellKind::Boolean;
  Cell error;
  error.kind = CellKind::Error;
  error.text = "#DIV/0!";
  EXPECT_EQ(cell_kind_text(integer), "-7");
  EXPECT_EQ(cell_kind_text(big), "-9223372036854775808");
  EXPECT_EQ(cell_kind_text(number_cell(0, 0, 3.0)), "3");
  EXPECT_EQ(cell_kind_text(number_cell(0, 0, 45306.0, CellKind::Date)), "45306");
  EXPECT_EQ(cell_kind_text(number_cell(0, 0, 0.25, CellKind::Date)), "0.25");
  EXPECT_EQ(cell_kind_text(text_cell(0, 0, "007")), "007");
  EXPECT_EQ(cell_kind_text(yes), "true");
  EXPECT_EQ(cell_kind_text(no), "false");
  EXPECT_EQ(cell_kind_text(error), "");
}

TEST(CleanCellText, FlattensTrimsAndQuotes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"王小明", "王小明"},
      {"  a\tb\nc\rd  ", "a b c d"},
      {"\u3000王\u3000", "王"},
      {"陳大文, 主任", "\"陳大文, 主任\""},
      {"說\"你好\"", "\"說\"\"你好\"\"\""},
      {"\t\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean_cell_text(c.in), c.out);
  }
}

TEST(SheetText, UsedRectangleWithEmptyCellsKept) {
  WorkbookSheet s;
  s.name = "名單";
  // Data starting at C3 (row 2, column 2), stored out of order, a gap in the
  // middle row, an error cell widening the rectangle, and an all-empty row.
  s.cells.push_back(text_cell(3, 2, "趙六"));
  s.cells.push_back(text_cell(2, 3, "號碼"));
  s.cells.push_back(text_cell(2, 2, "名字"));
  s.cells.push_back(number_cell(3, 3, 10.0));
  Cell err;
  err.row = 4;
  err.col = 5;
  err.kind = CellKind::Error;
  s.cells.push_back(err);
  s.cells.push_back(text_cell(5, 4, "x,y"));
  auto text = sheet_text(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "名字\t號碼\t\t\n趙六\t10\t\t\n\t\t\"x,y\"\t\n");
  // Read back by the table parser, the quoted cell is one cell again.
  EXPECT_EQ(parse_table_text(*text)[2], (std::vector<std::string>{"", "", "x,y", ""}));
}

TEST(SheetText, EmptySheetsAndUnreadableSheetsAreLeftOut) {
  Workbook book;
  WorkbookSheet empty;
  empty.name = "空白";
  WorkbookSheet only_errors;
  only_errors.name = "錯誤";
  Cell err;
  err.kind = CellKind::Error;
  only_errors.cells.push_back(err);
  only_errors.cells.push_back(text_cell(3, 3, "   "));
  WorkbookSheet unreadable;
  unreadable.name = "壞";
  unreadable.readable = false;
  unreadable.cells.push_back(text_cell(0, 0, "x"));
  WorkbookSheet data;
  data.name = "第二頁";
  data.cells.push_back(text_cell(0, 0, "王"));
  book.sheets = {empty, only_errors, unreadable, data};
  auto sheets = workbook_sheets(book);
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 1u);
  EXPECT_EQ((*sheets)[0].name, "第二頁");
  EXPECT_EQ((*sheets)[0].text, "王\n");
}

TEST(SheetText, LaterOfTwoCellsAtOnePlaceWins) {
  // Out of order, and already in order as readers usually store them (with
  // and without an empty cell among them).
  Cell empty;
  const std::vector<std::vector<Cell>> orders = {
      {text_cell(0, 0, "old"), text_cell(0, 1, "b"), text_cell(0, 0, "new")},
      {text_cell(0, 0, "old"), text_cell(0, 0, "new"), text_cell(0, 1, "b")},
      {text_cell(0, 0, "old"), text_cell(0, 0, "new"), empty, text_cell(0, 1, "b")},
  };
  for (const auto& cells : orders) {
    WorkbookSheet s;
    s.cells = cells;
    EXPECT_EQ(*sheet_text(s), "new\tb\n");
  }
}

TEST(SheetText, FarApartCellsAreWalkedSparsely) {
  // Opposite corners of the largest sheet: a walk over every place of the
  // rectangle would never end; only the two stored cells may be visited.
  WorkbookSheet s;
  s.cells = {text_cell(1'048'575, 16383, "last"), text_cell(0, 0, "first")};
  auto text = sheet_text(s);
  ASSERT_TRUE(text);
  const std::string tabs(16383, '\t');
  EXPECT_EQ(*text, "first" + tabs + "\n" + tabs + "last\n");
}

TEST(SheetText, TextBeyondTheCapIsAnError) {
  // Two cells at the far corners of a sheet 16,384 columns wide: every kept
  // row is 16 KB of TABs, and 5,000 such rows pass 64 MB.
  WorkbookSheet s;
  s.name = "寬";
  for (std::uint32_t r = 0; r < 5000; ++r) {
    s.cells.push_back(text_cell(r, 0, "a"));
    s.cells.push_back(text_cell(r, 16383, "b"));
  }
  auto text = sheet_text(s);
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().message.find("寬"), std::string::npos);
  Workbook book;
  book.sheets.push_back(s);
  EXPECT_FALSE(workbook_sheets(book));
}

}  // namespace
}  // namespace kv
