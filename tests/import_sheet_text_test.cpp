// Workbook cells to sheet text: the number rule, cell kinds, cleaning and
// quoting, the used rectangle, sparse sheets and the size cap.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "import/sheet_text.h"
#include "import/table.h"

namespace kv {
namespace {

// A cell to store, as a reader would.
struct In {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellKind kind = CellKind::Text;
  std::string text;
};

In text_cell(std::uint32_t row, std::uint32_t col, std::string text) {
  return In{row, col, CellKind::Text, std::move(text)};
}

In number_cell(std::uint32_t row, std::uint32_t col, double v, CellKind kind = CellKind::Number) {
  return In{row, col, kind, number_cell_text(v)};
}

In error_cell(std::uint32_t row, std::uint32_t col) {
  return In{row, col, CellKind::Error, "#N/A"};
}

WorkbookSheet sheet_of(const std::vector<In>& cells, std::string name = "S") {
  WorkbookSheet s;
  s.name = std::move(name);
  for (const In& c : cells) EXPECT_TRUE(s.add(c.row, c.col, c.kind, c.text));
  return s;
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
  WorkbookSheet s;
  ASSERT_TRUE(s.add_integer(0, 0, -7));
  ASSERT_TRUE(s.add_integer(0, 1, std::numeric_limits<std::int64_t>::min()));
  ASSERT_TRUE(s.add_number(0, 2, CellKind::Number, 3.0));
  ASSERT_TRUE(s.add_number(0, 3, CellKind::Date, 45306.0));
  ASSERT_TRUE(s.add_number(0, 4, CellKind::Date, 0.25));
  ASSERT_TRUE(s.add(0, 5, CellKind::Text, "007"));
  ASSERT_TRUE(s.add_boolean(0, 6, true));
  ASSERT_TRUE(s.add_boolean(0, 7, false));
  ASSERT_TRUE(s.add(0, 8, CellKind::Error, "#DIV/0!"));
  ASSERT_TRUE(s.add(0, 9, CellKind::Text, ""));
  const std::pair<CellKind, const char*> expected[] = {
      {CellKind::Integer, "-7"},    {CellKind::Integer, "-9223372036854775808"},
      {CellKind::Number, "3"},      {CellKind::Date, "45306"},
      {CellKind::Date, "0.25"},     {CellKind::Text, "007"},
      {CellKind::Boolean, "true"},  {CellKind::Boolean, "false"},
      {CellKind::Error, "#DIV/0!"}, {CellKind::Text, ""},
  };
  ASSERT_EQ(s.size(), std::size(expected));
  std::size_t i = 0;
  s.each_stored([&](const Cell& c) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.row, 0u);
    EXPECT_EQ(c.col, i);
    EXPECT_EQ(c.kind, expected[i].first);
    EXPECT_EQ(c.text, expected[i].second);
    ++i;
  });
  // An error shows nothing in the sheet's text.
  EXPECT_EQ(*sheet_text(s), "-7\t-9223372036854775808\t3\t45306\t0.25\t007\ttrue\tfalse\t\t\n");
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
  // Data starting at C3 (row 2, column 2), stored out of order, a gap in the
  // middle row, an error cell widening the rectangle, and an all-empty row.
  const WorkbookSheet s =
      sheet_of({text_cell(3, 2, "趙六"), text_cell(2, 3, "號碼"), text_cell(2, 2, "名字"),
                number_cell(3, 3, 10.0), error_cell(4, 5), text_cell(5, 4, "x,y")},
               "名單");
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
  WorkbookSheet only_errors = sheet_of({error_cell(0, 0), text_cell(3, 3, "   ")}, "錯誤");
  WorkbookSheet unreadable = sheet_of({text_cell(0, 0, "x")}, "壞");
  unreadable.readable = false;
  WorkbookSheet data = sheet_of({text_cell(0, 0, "王")}, "第二頁");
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
  const std::vector<std::vector<In>> orders = {
      {text_cell(0, 0, "old"), text_cell(0, 1, "b"), text_cell(0, 0, "new")},
      {text_cell(0, 0, "old"), text_cell(0, 0, "new"), text_cell(0, 1, "b")},
      {text_cell(0, 0, "old"), text_cell(0, 0, "new"), text_cell(0, 1, "b"), text_cell(1, 0, "")},
  };
  for (const auto& cells : orders) {
    EXPECT_EQ(*sheet_text(sheet_of(cells)), "new\tb\n");
  }
}

TEST(SheetText, RepeatedCellsAreWrittenAtEveryPlace) {
  // As an OpenDocument reader stores them: once, with how far they repeat.
  WorkbookSheet s;
  ASSERT_TRUE(s.add(0, 1, CellKind::Text, "a", 2, 3));
  ASSERT_TRUE(s.add(0, 4, CellKind::Number, "7", 1, 3));
  ASSERT_TRUE(s.add(3, 0, CellKind::Text, "b"));
  ASSERT_TRUE(s.add(3, 1, CellKind::Text, "c,d", 2, 1));
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(*sheet_text(s), "\ta\ta\t\t7\n\ta\ta\t\t7\n\ta\ta\t\t7\nb\t\"c,d\"\t\"c,d\"\t\t\n");
}

TEST(SheetText, FarApartCellsAreWalkedSparsely) {
  // Opposite corners of the largest sheet: a walk over every place of the
  // rectangle would never end; only the two stored cells may be visited.
  const WorkbookSheet s = sheet_of({text_cell(1'048'575, 16383, "last"), text_cell(0, 0, "first")});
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
    ASSERT_TRUE(s.add(r, 0, CellKind::Text, "a"));
    ASSERT_TRUE(s.add(r, 16383, CellKind::Text, "b"));
  }
  auto text = sheet_text(s);
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().message.find("寬"), std::string::npos);
  Workbook book;
  book.sheets.push_back(s);
  EXPECT_FALSE(workbook_sheets(book));
}

TEST(SheetText, SharedStringsAreShownByEveryCellThatRefersToThem) {
  auto strings = std::make_shared<SharedStrings>();
  for (const char* t : {"王小明", " a,b\t", ""}) ASSERT_TRUE(strings->add(t));
  WorkbookSheet s;
  s.use_shared_strings(strings);
  ASSERT_TRUE(s.add_shared(0, 0, 0));
  ASSERT_TRUE(s.add_shared(0, 1, 1));
  ASSERT_TRUE(s.add_shared(1, 1, 0));
  ASSERT_TRUE(s.add(2, 0, CellKind::Text, "x"));
  ASSERT_TRUE(s.add_shared(2, 1, 2));
  ASSERT_TRUE(s.add_shared(3, 0, 0));  // out of order: decoded through the sorted index
  ASSERT_TRUE(s.add_shared(1, 0, 1));
  EXPECT_EQ(*sheet_text(s), "王小明\t\"a,b\"\n\"a,b\"\t王小明\nx\t\n王小明\t\n");
  // The sheet keeps the strings for as long as its cells refer to them.
  strings.reset();
  EXPECT_EQ(*sheet_text(s), "王小明\t\"a,b\"\n\"a,b\"\t王小明\nx\t\n王小明\t\n");
  s.clear_cells();
  EXPECT_EQ(*sheet_text(s), "");
}

TEST(SheetText, SharedStringsHaveABudgetOfTheirOwn) {
  // Empty strings cost a file almost nothing: their number is bounded too.
  SharedStrings strings;
  for (std::uint64_t i = 0; i < kMaxSharedStrings; ++i) ASSERT_TRUE(strings.add(""));
  const Status past = strings.add("");
  ASSERT_FALSE(past);
  EXPECT_TRUE(is_over_limit(past.error()));
  EXPECT_EQ(past.error().message, "共用字串超過 400 萬個");
}

}  // namespace
}  // namespace kv
