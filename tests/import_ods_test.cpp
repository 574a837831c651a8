// The OpenDocument spreadsheet reader: the sample workbook, cell value types,
// paragraph text, sparse repeats, and hostile packages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "import_cells.h"
#include "mutation_check.h"
#include "reader_samples.h"
#include "test_support.h"
#include "zip_writer.h"

namespace kv {
namespace {

using kv::testing::make_zip;
using kv::testing::ZipEntry;
using namespace kv::testing::ods;

// Reads a file from the test data folder as raw bytes.
std::string read_data_file(const std::string& name) {
  return test_support::read_bytes(test_support::test_data(name));
}

using testing::placed_cells;
using testing::PlacedCell;
using CellMap = std::map<std::pair<std::uint32_t, std::uint32_t>, PlacedCell>;

// Keys each placed cell by (row, col). A failed emplace means a second cell landed on a taken
// position; the test is marked failed and the first cell is kept.
CellMap by_position(const WorkbookSheet& sheet) {
  CellMap m;
  for (const PlacedCell& c : placed_cells(sheet)) {
    EXPECT_TRUE(m.emplace(std::make_pair(c.row, c.col), c).second)
        << "cell stored twice at " << c.row << "," << c.col;
  }
  return m;
}

// The one sheet of a package that must read.
WorkbookSheet only_sheet(const std::string& package) {
  // When the package does not read or holds other than one sheet, an empty default sheet is
  // returned. Callers then fail on their own expectations instead of indexing an empty list.
  Result<Workbook> book = read_ods_workbook(package);
  EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error().message);
  if (!book.ok() || book->sheets.size() != 1) {
    ADD_FAILURE() << "expected exactly one sheet";
    return {};
  }
  return book->sheets[0];
}

// --- the sample workbook -------------------------------------------------------

TEST(OdsSample, GivesTheExpectedImportText) {
  // An empty read means the sample file is missing from the test data, which is reported before
  // the reader is blamed.
  const std::string bytes = read_data_file("source.ods");
  ASSERT_FALSE(bytes.empty());
  Result<Workbook> book = read_ods_workbook(bytes);
  ASSERT_TRUE(book.ok()) << book.error().message;

  // Every sheet in workbook order, the empty and the hidden one included.
  std::vector<std::string> names;
  // The names must come in workbook order and include every sheet: the hidden one and the empty
  // one are kept too.
  for (const WorkbookSheet& s : book->sheets) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"名單", "第二頁 Sheet2", "空白", "隱藏"}));
  // The third sheet, the blank one, has no stored cells.
  EXPECT_TRUE(book->sheets[2].empty());

  Result<std::vector<Sheet>> sheets = workbook_sheets(*book);
  ASSERT_TRUE(sheets.ok()) << sheets.error().message;
  std::string text;
  // Each sheet's text follows a "== name" line. The concatenation must match the expected text
  // file byte for byte.
  for (const Sheet& s : *sheets) text += "== " + s.name + "\n" + s.text;
  EXPECT_EQ(text, read_data_file("source.ods.expected.txt"));
}

TEST(OdsSample, CellKindsAsStored) {
  Result<Workbook> book = read_ods_workbook(read_data_file("source.ods"));
  ASSERT_TRUE(book.ok()) << book.error().message;
  const CellMap cells = by_position(book->sheets[0]);
  // Returns the cell at (r, c), or nullptr where nothing is stored.
  const auto at = [&](std::uint32_t r, std::uint32_t c) -> const PlacedCell* {
    const auto it = cells.find({r, c});
    return it == cells.end() ? nullptr : &it->second;
  };
  ASSERT_NE(at(1, 2), nullptr);
  EXPECT_EQ(at(1, 2)->kind, CellKind::Number);
  // An eleven-digit number keeps all its digits rather than switching to an exponent form.
  EXPECT_EQ(at(1, 2)->text, "12345678901");
  ASSERT_NE(at(4, 3), nullptr);
  EXPECT_EQ(at(4, 3)->kind, CellKind::Text);
  EXPECT_EQ(at(4, 3)->text, "2024-02-29T13:45:30");  // the ISO value, not the shown text
  ASSERT_NE(at(5, 4), nullptr);
  EXPECT_EQ(at(5, 4)->kind, CellKind::Error);  // =1/0
  // Column 5 of row 1 has nothing stored, although cells follow it in that row.
  EXPECT_EQ(at(1, 5), nullptr);                // an empty cell mid-row is not stored
  // Row 3 is blank in the sample, so none of its first six columns holds a cell.
  for (std::uint32_t c = 0; c < 6; ++c) EXPECT_EQ(at(3, c), nullptr) << c;  // blank row
}

// --- value types ----------------------------------------------------------------

struct ValueCase {
  // One cell element and what reading it must give. Which value field is checked depends on
  // `kind`.
  const char* what;
  std::string cell;              // one table:table-cell element
  std::optional<CellKind> kind;  // nullopt: nothing stored
  double number = 0;
  std::string text;
  bool boolean = false;
};

// Each helper fills only the field that matters for its kind and zeroes the others.
ValueCase number_case(const char* what, std::string cell, double v) {
  ValueCase c{what, std::move(cell), CellKind::Number, v, "", false};
  return c;
}
ValueCase text_case(const char* what, std::string cell, std::string text) {
  return ValueCase{what, std::move(cell), CellKind::Text, 0, std::move(text), false};
}
ValueCase bool_case(const char* what, std::string cell, bool v) {
  return ValueCase{what, std::move(cell), CellKind::Boolean, 0, "", v};
}
ValueCase error_case(const char* what, std::string cell) {
  return ValueCase{what, std::move(cell), CellKind::Error, 0, "", false};
}
ValueCase empty_case(const char* what, std::string cell) {
  // An empty case expects the sheet to store no cell at all.
  return ValueCase{what, std::move(cell), std::nullopt, 0, "", false};
}

TEST(OdsValues, EachValueTypeGivesItsKind) {
  // Cases show what decides a cell's kind. Percentages and currencies read as plain numbers. Dates
  // and times keep their ISO values as text, not the displayed form. A number that does not parse
  // keeps its shown text as Text. A formula whose result is an error counts as Error even without
  // a value type.
  const std::vector<ValueCase> cases = {
      number_case(
          "float",
          R"~(<table:table-cell office:value-type="float" office:value="-42.5"><text:p>-42.50</text:p></table:table-cell>)~",
          -42.5),
      number_case(
          "float in exponent form",
          R"~(<table:table-cell office:value-type="float" office:value="1E+021"><text:p>1E+021</text:p></table:table-cell>)~",
          1e21),
      number_case(
          "leading zeros shown by a format",
          R"~(<table:table-cell office:value-type="float" office:value="7"><text:p>007</text:p></table:table-cell>)~",
          7),
      number_case(
          "percentage",
          R"~(<table:table-cell office:value-type="percentage" office:value="0.25"><text:p>25%</text:p></table:table-cell>)~",
          0.25),
      number_case(
          "currency",
          R"~(<table:table-cell office:value-type="currency" office:currency="TWD" office:value="1500"><text:p>NT$1,500</text:p></table:table-cell>)~",
          1500),
      text_case(
          "date",
          R"~(<table:table-cell office:value-type="date" office:date-value="2024-01-15"><text:p>2024/1/15</text:p></table:table-cell>)~",
          "2024-01-15"),
      text_case(
          "time",
          R"~(<table:table-cell office:value-type="time" office:time-value="PT12H30M00S"><text:p>12:30</text:p></table:table-cell>)~",
          "PT12H30M00S"),
      bool_case(
          "boolean true",
          R"~(<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>)~",
          true),
      bool_case(
          "boolean false",
          R"~(<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>)~",
          false),
      text_case("string", text_cell("王小明"), "王小明"),
      text_case("digits stored as text keep their zeros", text_cell("007"), "007"),
      text_case(
          "formula string result",
          R"~(<table:table-cell table:formula="of:=&quot;甲&quot;&amp;&quot;乙&quot;" office:value-type="string" office:string-value="甲乙"><text:p>甲乙</text:p></table:table-cell>)~",
          "甲乙"),
      error_case(
          "error value",
          R"~(<table:table-cell table:formula="of:=1/0" office:value-type="string" office:string-value="" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>)~"),
      error_case(
          "formula error without a value type",
          R"~(<table:table-cell table:formula="of:=NA()"><text:p>#N/A</text:p></table:table-cell>)~"),
      error_case(
          "formula error Err:502",
          R"~(<table:table-cell table:formula="of:=SQRT(-1)"><text:p>Err:502</text:p></table:table-cell>)~"),
      text_case("paragraph without a value type",
                R"~(<table:table-cell><text:p>陳志豪</text:p></table:table-cell>)~", "陳志豪"),
      text_case(
          "unreadable number keeps what is shown",
          R"~(<table:table-cell office:value-type="float" office:value="abc"><text:p>12a</text:p></table:table-cell>)~",
          "12a"),
      empty_case("empty cell", "<table:table-cell/>"),
      empty_case("style only", R"~(<table:table-cell table:style-name="ce1"/>)~"),
      empty_case("string with an empty paragraph",
                 R"~(<table:table-cell office:value-type="string"><text:p/></table:table-cell>)~"),
      empty_case("void", R"~(<table:table-cell office:value-type="void"/>)~"),
  };
  // Each case is a one-cell row in a one-sheet package, so a stored cell must land at (0, 0).
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const WorkbookSheet sheet = only_sheet(ods_with_rows(row(c.cell)));
    // With no expected kind, the sheet must store nothing, not even an empty cell.
    if (!c.kind) {
      EXPECT_TRUE(sheet.empty());
      continue;
    }
    ASSERT_EQ(sheet.size(), 1u);
    const PlacedCell cell = placed_cells(sheet)[0];
    EXPECT_EQ(cell.row, 0u);
    EXPECT_EQ(cell.col, 0u);
    EXPECT_EQ(cell.kind, *c.kind);
    if (c.kind == CellKind::Number) {
      // Numbers are compared through number_cell_text, so the test does not depend on how the
      // reader formats them; "1E+021" and 1e21 must give the same text.
      EXPECT_EQ(cell.text, number_cell_text(c.number));
    } else if (c.kind == CellKind::Text) {
      EXPECT_EQ(cell.text, c.text);
    } else if (c.kind == CellKind::Boolean) {
      // Booleans are stored as the text "true" or "false", which PlacedCell::boolean reads back.
      EXPECT_EQ(cell.text, c.boolean ? "true" : "false");
    }
  }
}

// --- paragraph text ---------------------------------------------------------------

TEST(OdsText, ParagraphContentIsAssembledAsShown) {
  // A text:s with text:c="2" gives two spaces and one without a count gives one. Paragraphs and
  // headings are joined by newlines, and an empty paragraph leaves an empty line. Entities and
  // character references are decoded.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<text:p>王<text:span text:style-name=\"T1\">小</text:span>明</text:p>", "王小明"},
      {"<text:p><text:s text:c=\"2\"/>前後 <text:s/>空白 <text:s/></text:p>", "  前後  空白  "},
      {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a\tb\nc"},
      {"<text:p>第一行</text:p><text:p>第二行</text:p>", "第一行\n第二行"},
      {"<text:p>甲</text:p><text:p/><text:p>乙</text:p>", "甲\n\n乙"},
      {"<text:h>標題</text:h>", "標題"},
      {"<text:p><text:a xlink:href=\"https://x\" "
       "xmlns:xlink=\"http://www.w3.org/1999/xlink\">連結</text:a></text:p>",
       "連結"},
      // Whitespace in the markup itself collapses, as in a hand-indented file.
      {"<text:p>\n    張三\n    <text:span>李四</text:span>   王五\n  </text:p>", "張三 李四 王五"},
      // Comments and shapes are not part of the cell's text.
      {"<office:annotation><dc:creator>me</dc:creator><text:p>備註</text:p></office:annotation>"
       "<text:p>名字</text:p>",
       "名字"},
      {"<draw:frame><draw:text-box><text:p>圖說</text:p></draw:text-box></draw:frame><text:p>名字</"
       "text:p>",
       "名字"},
      {"<text:p>&lt;&amp;&gt;&quot;&#x4E00;</text:p>", "<&>\"一"},
  };
  // Each case's markup is wrapped in a string-typed cell in a one-cell row.
  for (const auto& [paragraphs, expected] : cases) {
    SCOPED_TRACE(paragraphs);
    const WorkbookSheet sheet = only_sheet(ods_with_rows(row(
        "<table:table-cell office:value-type=\"string\">" + paragraphs + "</table:table-cell>")));
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(placed_cells(sheet)[0].kind, CellKind::Text);
    EXPECT_EQ(placed_cells(sheet)[0].text, expected);
  }
}

TEST(OdsText, CommentOnlyCellIsNotStored) {
  // The first cell holds only a comment. It stores nothing but still takes column 0, so "x" lands
  // in column 1.
  const WorkbookSheet sheet =
      only_sheet(ods_with_rows(row("<table:table-cell><office:annotation><text:p>只有備註</"
                                   "text:p></office:annotation></table:table-cell>" +
                                   text_cell("x"))));
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(placed_cells(sheet)[0].col, 1u);
}

// --- positions and repeats -----------------------------------------------------------

std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> positions(
    const WorkbookSheet& s) {
  // A std::map orders these by (row, col), so comparisons do not depend on the order in which the
  // reader stored cells.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> out;
  for (const auto& [pos, cell] : by_position(s)) out.emplace_back(pos.first, pos.second, cell.text);
  return out;
}

TEST(OdsRepeats, RowsAndCellsLandWhereTheyAreShown) {
  using P = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>;
  struct Case {
    const char* what;
    std::string rows;
    P expected;
  };
  // The positions follow from the repeats. One empty cell repeated 3 times pushes "a" to column 3.
  // An empty row repeated 4 times, after row 0, puts "b" at row 5. Covered cells take their
  // columns, so "後" follows the 3-wide merge at column 3. A repeat of "0" or "x" counts as one,
  // which puts "c" at column 2. Column definitions do not shift anything.
  const std::vector<Case> cases = {
      {"empty cells and rows move the position",
       row("<table:table-cell table:number-columns-repeated=\"3\"/>" + text_cell("a")) +
           row("<table:table-cell/>", " table:number-rows-repeated=\"4\"") + row(text_cell("b")),
       P{{0, 3, "a"}, {5, 0, "b"}}},
      {"a repeated cell is stored at each column",
       row("<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"3\">"
           "<text:p>同</text:p></table:table-cell>" +
           text_cell("尾")),
       P{{0, 0, "同"}, {0, 1, "同"}, {0, 2, "同"}, {0, 3, "尾"}}},
      {"a repeated row is stored at each row",
       row(text_cell("x") + "<table:table-cell/>" + text_cell("y"),
           " table:number-rows-repeated=\"2\"") +
           row(text_cell("z")),
       P{{0, 0, "x"}, {0, 2, "y"}, {1, 0, "x"}, {1, 2, "y"}, {2, 0, "z"}}},
      {"covered cells of a merge take their columns",
       row("<table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"3\">"
           "<text:p>合併</text:p></table:table-cell>"
           "<table:covered-table-cell table:number-columns-repeated=\"2\"/>" +
           text_cell("後")),
       P{{0, 0, "合併"}, {0, 3, "後"}}},
      {"header rows and row groups count as rows",
       "<table:table-header-rows>" + row(text_cell("標題")) + "</table:table-header-rows>" +
           "<table:table-row-group>" + row(text_cell("甲")) + "<table:table-row-group>" +
           row(text_cell("乙")) + "</table:table-row-group>" + "</table:table-row-group>" +
           "<table:table-rows>" + row(text_cell("丙")) + "</table:table-rows>",
       P{{0, 0, "標題"}, {1, 0, "甲"}, {2, 0, "乙"}, {3, 0, "丙"}}},
      {"columns and the repeat written oddly",
       "<table:table-column table:number-columns-repeated=\"5\"/>" +
           row("<table:table-cell table:number-columns-repeated=\"0\"/>"
               "<table:table-cell table:number-columns-repeated=\"x\"/>" +
               text_cell("c")),
       P{{0, 2, "c"}}},
      {"trailing empty repeats store nothing",
       row(text_cell("only") + "<table:table-cell table:number-columns-repeated=\"16383\"/>") +
           row("<table:table-cell table:number-columns-repeated=\"16384\"/>",
               " table:number-rows-repeated=\"1048575\""),
       P{{0, 0, "only"}}},
  };
  // Every case is one sheet; only the positions and texts of its stored cells are compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(positions(only_sheet(ods_with_rows(c.rows))), c.expected);
  }
}

TEST(OdsRepeats, SheetsKeepTheirOwnPositionsAndOrder) {
  // The sheets stay in document order, not name order ("B" before "A"). A hidden sheet is still
  // read. A table with no rows gives an empty sheet.
  Result<Workbook> book = read_ods_workbook(ods_with_tables(
      "<table:table table:name=\"B 第一\">" + row(text_cell("1")) +
      "</table:table>"
      "<table:table table:name=\"A 第二\" table:display=\"false\">" +
      row("<table:table-cell/>", " table:number-rows-repeated=\"2\"") + row(text_cell("2")) +
      "</table:table>"
      "<table:table table:name=\"C\"/>"));
  ASSERT_TRUE(book.ok()) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 3u);
  EXPECT_EQ(book->sheets[0].name, "B 第一");
  EXPECT_EQ(book->sheets[1].name, "A 第二");
  EXPECT_EQ(book->sheets[2].name, "C");
  EXPECT_EQ(positions(book->sheets[0]), (decltype(positions(book->sheets[0])){{0, 0, "1"}}));
  // Rows count from zero within each sheet. Two empty rows put "2" at row 2 of the second sheet,
  // whatever the first sheet held.
  EXPECT_EQ(positions(book->sheets[1]), (decltype(positions(book->sheets[1])){{2, 0, "2"}}));
  EXPECT_TRUE(book->sheets[2].empty());
}

// Elements are matched by namespace. "table:" is rebound to a foreign namespace, so its row and
// its repeat attribute are ignored. The unprefixed elements are the real table elements. Of the
// three paragraphs, "x:p" counts and the rebound "t:p" does not.
TEST(OdsNames, ElementsAreKnownByNamespaceNotPrefix) {
  // Another producer's prefixes, a default namespace, and a prefix rebound
  // inside a cell: only the namespaces decide.
  const std::string xml =
      "<?xml version=\"1.0\"?>"
      "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
      " xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
      " xmlns:table=\"urn:example:not-a-table\">"
      "<o:body><o:spreadsheet>"
      "<table tt:name=\"別名\" xmlns:tt=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
      "<table:table-row><table:table-cell/></table:table-row>"
      "<table-row>"
      "<table-cell o:value-type=\"float\" o:value=\"12\" "
      "table:number-columns-repeated=\"3\"><t:p>12</t:p></table-cell>"
      "<table-cell o:value-type=\"string\"><t:p>甲</t:p>"
      "<x:p xmlns:x=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">乙</x:p>"
      "<t:p xmlns:t=\"urn:example:other\">丙</t:p></table-cell>"
      "</table-row></table></o:spreadsheet></o:body></o:document-content>";
  Result<Workbook> book = read_ods_workbook(ods_package(xml));
  ASSERT_TRUE(book.ok()) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].name, "別名");
  const CellMap cells = by_position(book->sheets[0]);
  ASSERT_EQ(cells.size(), 2u);  // the foreign "table:" attribute repeats nothing
  EXPECT_EQ(cells.at({0, 0}).kind, CellKind::Number);
  EXPECT_EQ(cells.at({0, 0}).text, "12");
  // Only the first two paragraphs are in the text namespace, so the cell's text joins just those
  // two.
  EXPECT_EQ(cells.at({0, 1}).text, "甲\n乙");
}

TEST(OdsRepeats, DeflatedPackageReadsTheSame) {
  const std::string xml = kDocOpen + "<table:table table:name=\"S\">" + row(text_cell("壓縮")) +
                          "</table:table>" + kDocClose;
  // The same content stored with deflate must read like a stored package.
  const WorkbookSheet sheet = only_sheet(ods_package(xml, /*deflate=*/true));
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(placed_cells(sheet)[0].text, "壓縮");
}

// --- hostile and broken packages --------------------------------------------------------

TEST(OdsHostile, HugeEmptyRepeatsCostNothing) {
  // A million empty rows, each a full width of empty cells, then one name: the
  // walk must not go cell by cell (this would take minutes if it did).
  std::string rows;
  // Fifty empty rows, each repeated 1,048,576 times, with cells repeated 2^40 times. Empty repeats
  // only move the position, so "end" lands at row 50 × 1,048,576 = 52,428,800, column 1,000,000.
  for (int i = 0; i < 50; ++i) {
    rows += row("<table:table-cell table:number-columns-repeated=\"1099511627776\"/>",
                " table:number-rows-repeated=\"1048576\"");
  }
  rows += row("<table:table-cell table:number-columns-repeated=\"1000000\"/>" + text_cell("end"));
  const auto t0 = std::chrono::steady_clock::now();
  const WorkbookSheet sheet = only_sheet(ods_with_rows(rows));
  // The five-second bound fails any reader that steps through the empty repeats one by one.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(placed_cells(sheet)[0].row, 50u * 1048576u);
  EXPECT_EQ(placed_cells(sheet)[0].col, 1000000u);
}

TEST(OdsHostile, OversizedRepeatsFailClearly) {
  struct Case {
    const char* what;
    std::string rows;
    const char* message_part;
  };
  const std::string wide_cell =
      "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
      "table:number-columns-repeated=\"30\"><text:p>1</text:p></table:table-cell>";
  // A row of 30 cells repeated a million times asks for 30,000,000 cells, far past the cap.
  // Repeats of 4,294,967,296 (2^32) push the next cell past any 32-bit row or column. The long
  // space run would need about 4 GB of text.
  const std::vector<Case> cases = {
      {"a non-empty row repeated a million times",
       row(wide_cell, " table:number-rows-repeated=\"1000000\""), "儲存格太多"},
      {"a non-empty row repeated past any count",
       row(text_cell("x"), " table:number-rows-repeated=\"99999999999999999999999\""), nullptr},
      {"one cell repeated past the cell limit",
       row("<table:table-cell office:value-type=\"string\" "
           "table:number-columns-repeated=\"30000000\">"
           "<text:p>x</text:p></table:table-cell>"),
       "儲存格太多"},
      {"a cell pushed past the last addressable column",
       row("<table:table-cell table:number-columns-repeated=\"4294967296\"/>" + text_cell("x")),
       nullptr},
      {"a name pushed past the last addressable row",
       row("<table:table-cell/>", " table:number-rows-repeated=\"4294967296\"") +
           row(text_cell("x")),
       nullptr},
      {"spaces that would fill memory",
       row("<table:table-cell office:value-type=\"string\"><text:p><text:s "
           "text:c=\"4000000000\"/></text:p>"
           "</table:table-cell>"),
       "太長"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = std::chrono::steady_clock::now();
    // Each oversized package must be refused quickly, before any of the repeated content is built.
    Result<Workbook> book = read_ods_workbook(ods_with_rows(c.rows));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    ASSERT_FALSE(book.ok());
    EXPECT_FALSE(book.error().message.empty());
    // Cases without a message part only need a non-empty error; the others must name the cause.
    if (c.message_part != nullptr) {
      EXPECT_NE(book.error().message.find(c.message_part), std::string::npos)
          << book.error().message;
    }
  }
}

TEST(OdsHostile, RepeatsJustUnderTheLimitAreKept) {
  // 100,000 copies of a five-cell row: large but legitimate.
  const std::string cells =
      "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"5\">"
      "<text:p>名</text:p></table:table-cell>";
  // 100,000 rows of five cells each make 500,000 cells, a quarter of the cap, which must all read.
  const WorkbookSheet sheet =
      only_sheet(ods_with_rows(row(cells, " table:number-rows-repeated=\"100000\"")));
  // placed_cells expands the repeats, giving one entry per position; the last one is at row
  // 99,999, column 4.
  EXPECT_EQ(placed_cells(sheet).size(), 500000u);
  EXPECT_EQ(placed_cells(sheet).back().row, 99999u);
  EXPECT_EQ(placed_cells(sheet).back().col, 4u);
  // Stored once, with its repeats: the copies cost nothing until the text.
  EXPECT_EQ(sheet.size(), 1u);
  Result<std::string> text = sheet_text(sheet);
  ASSERT_TRUE(text.ok());
  // Each row of text is five three-byte UTF-8 characters, four tabs and a newline: 20 bytes, so
  // 2,000,000 bytes in all.
  EXPECT_EQ(text->size(), 100000u * std::string("名\t名\t名\t名\t名\n").size());
}

// Two million cells (ten times any real list) are the most a workbook may
// hold, however few bytes ask for them.
TEST(OdsHostile, RepeatsStopAtTheCellCap) {
  const std::string cell =
      "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
      "table:number-columns-repeated=\"16\"/>";
  // Builds one row of 16 numeric cells repeated n times.
  const auto rows = [&](std::uint64_t n) {
    return row(cell, " table:number-rows-repeated=\"" + std::to_string(n) + "\"");
  };
  // Exactly at the cap: 16 columns × (cap / 16) rows; for a cap of 2,000,000 that is 125,000 rows.
  Result<Workbook> at_cap = read_ods_workbook(ods_with_rows(rows(kMaxCellsPerWorkbook / 16)));
  ASSERT_TRUE(at_cap.ok()) << at_cap.error().message;
  Result<std::vector<Sheet>> sheets = workbook_sheets(std::move(*at_cap));
  ASSERT_TRUE(sheets.ok());
  // Each of the 2,000,000 cells reads as "1" followed by a tab or newline, which is two bytes per
  // cell.
  EXPECT_EQ((*sheets)[0].text.size(), 2u * 2'000'000u);
  // One row more adds 16 cells past the cap, which must be refused with this exact message.
  Result<Workbook> past = read_ods_workbook(ods_with_rows(rows(kMaxCellsPerWorkbook / 16 + 1)));
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().message, "儲存格太多（超過兩百萬格），不像是名單");
}

TEST(OdsHostile, DoctypeIsRefusedBeforeAnyEntityExpands) {
  // Entity a holds 20 characters, and each of b through k refers ten times to the one before. So
  // &k; would expand to 20 × 10^10 characters unless the DOCTYPE is refused first.
  std::string laughs = "<!DOCTYPE office:document-content [<!ENTITY a \"hahahahahahahahahaha\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + char(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  // The expanding entities, an external SYSTEM identifier and a bare DOCTYPE must all be refused
  // alike, with the message naming DOCTYPE.
  const std::vector<std::string> docs = {
      "<?xml version=\"1.0\"?>" + laughs + kRootOpen + "<table:table table:name=\"S\">" +
          row(text_cell("&k;")) + "</table:table>" + kDocClose,
      "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"file:///etc/passwd\">" + kRootOpen + kDocClose,
      "<?xml version=\"1.0\"?><!DOCTYPE x>" + kRootOpen + kDocClose,
  };
  for (const std::string& doc : docs) {
    Result<Workbook> book = read_ods_workbook(ods_package(doc));
    ASSERT_FALSE(book.ok());
    EXPECT_NE(book.error().message.find("DOCTYPE"), std::string::npos) << book.error().message;
  }
}

TEST(OdsHostile, PackagesThatAreNotSpreadsheetsAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string text_doc =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
      "<office:body><office:text><text:p>信</text:p></office:text></office:body></"
      "office:document-content>";
  // The package may lack content.xml, hold a text document, be encrypted, have an empty or non-XML
  // content.xml, not be a zip at all, or be empty. Each must be refused with a message.
  const std::vector<Case> cases = {
      {"no content.xml",
       make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                 {"styles.xml", "<x/>", true}})},
      {"a text document", ods_package(text_doc)},
      {"an encrypted document",
       ods_package(kDocOpen + kDocClose, false,
                   "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/>")},
      {"empty content.xml", ods_package("")},
      {"content.xml that is not XML", ods_package("PK\x03\x04 not xml at all")},
      {"not a zip", std::string("<?xml version=\"1.0\"?><office:document-content/>")},
      {"nothing", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Workbook> book = read_ods_workbook(c.bytes);
    ASSERT_FALSE(book.ok());
    EXPECT_FALSE(book.error().message.empty());
  }
}

TEST(OdsHostile, EmptySpreadsheetReadsAsNoSheets) {
  // A spreadsheet with no tables reads successfully with no sheets, unlike the refusals above.
  Result<Workbook> book = read_ods_workbook(ods_with_tables(""));
  ASSERT_TRUE(book.ok()) << book.error().message;
  EXPECT_TRUE(book->sheets.empty());
}

TEST(OdsHostile, TruncatedAndBitFlippedFilesNeverCrash) {
  using namespace kv::testing;
  const std::string xml = busy_content();
  const std::string good = ods_package(xml, /*deflate=*/true);
  // Both the deflated and the stored package must read before any damage is applied, so every
  // refusal below comes from the damage.
  ASSERT_TRUE(read_ods_workbook(good).ok());
  ASSERT_TRUE(read_ods_workbook(ods_package(xml)).ok());
  // Only tells read from refused, with the reason; `whole` instead passes the full result to
  // workbook_outcome.
  auto reader_only = [](std::string_view bytes) {
    auto book = read_ods_workbook(bytes);
    return book ? was_read() : refused(book.error().message);
  };
  auto whole = [](std::string_view bytes) { return workbook_outcome(read_ods_workbook(bytes)); };
  auto in_package = [](std::string_view content) {
    return workbook_outcome(read_ods_workbook(ods_package(std::string(content))));
  };

  // Damaged packages: every prefix is refused; every byte flipped in turn reads
  // or is refused, and the zip's checks notice most of them.
  expect_mutants(good, {.prefixes = true, .masks = {}}, MutantsMust::Refuse, reader_only);
  const MutantTally flips =
      expect_mutants(good, {.prefixes = false, .masks = {0x5A}}, MutantsMust::ReadOrRefuse, whole);
  // Most single-byte flips in the zip must be refused: more than half of its bytes.
  EXPECT_GT(flips.refused, good.size() / 2);
  // Damaged XML inside a sound package, so the parser sees every cut and flip.
  expect_mutants(
      xml, {.prefixes = true, .prefix_step = 3, .masks = {}}, MutantsMust::Refuse,
      [&](std::string_view content) { return reader_only(ods_package(std::string(content))); });
  const MutantTally xml_flips = expect_mutants(
      xml, {.prefixes = false, .masks = {0x01, 0x20, 0x80}}, MutantsMust::ReadOrRefuse, in_package);
  // Among the XML flips, some must read and some must be refused, showing that the flips reach
  // both outcomes.
  EXPECT_GT(xml_flips.read, 0u);
  EXPECT_GT(xml_flips.refused, 0u);
}

}  // namespace
}  // namespace kv
