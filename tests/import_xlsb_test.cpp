#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "mutation_check.h"
#include "ooxml_builder.h"
#include "reader_samples.h"

namespace kv {
namespace {

using namespace kv::testing;

std::string one_sheet(std::string_view bytes) {
  auto book = read_xlsb_workbook(bytes);
  if (!book) return "error: " + book.error().message;
  if (book->sheets.size() != 1) return "sheets: " + std::to_string(book->sheets.size());
  if (!book->sheets[0].readable) return "unreadable";
  return describe(book->sheets[0]);
}

// RK numbers: 30 bits of either an integer or the top of a double, optionally / 100.
std::uint32_t rk_int(std::int32_t v, bool x100 = false) {
  return (static_cast<std::uint32_t>(v) << 2) | 0x2u | (x100 ? 1u : 0u);
}

XlsbParts sample() { return xlsb_sample_parts(); }

TEST(XlsbReader, ReadsEveryCellRecord) {
  EXPECT_EQ(
      one_sheet(make_xlsb(sample())),
      "A1 T 姓名; B1 T inline 文字; D1 N -42; E1 N 3.14; F1 N 0.5; G1 N 12.345; "
      "A2 T 王小明; B2 N 12345678901.25; C2 D 45306; D2 D 45307; E2 N 2.5; F2 B true; G2 E #N/A; "
      "B5 T 算出來; C5 D 0.25; D5 B false; E5 E #DIV/0!; F5 T rich; G5 T 😀 emoji");
}

// The compact records carry no column: each stands right of the row's
// previous cell, whatever record that was.
TEST(XlsbReader, ReadsEveryCompactCellRecord) {
  XlsbParts p;
  p.shared_strings = {"王小明"};
  p.xf_formats = {0, 14};
  struct Case {
    const char* what;
    std::uint32_t type;
    std::string payload;
    std::string expected;  // the cell at B1, after a long record at A1
  } cases[] = {
      {"blank", xlsb::ShortBlank, short_cell(), ""},
      {"rk", xlsb::ShortRk, short_cell() + le32(rk_int(314, true)), "B1 N 3.14"},
      {"error", xlsb::ShortError, short_cell() + std::string(1, '\x2A'), "B1 E #N/A"},
      {"bool", xlsb::ShortBool, short_cell() + std::string(1, '\1'), "B1 B true"},
      {"real", xlsb::ShortReal, short_cell(1) + f64(45306), "B1 D 45306"},
      {"string", xlsb::ShortSt, short_cell() + wide("李四"), "B1 T 李四"},
      {"shared string", xlsb::ShortIsst, short_cell() + le32(0), "B1 T 王小明"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Biff12 rows;
    // The compact cell, then a second one that must land right of it.
    rows.rec(xlsb::RowHdr, row_header(0))
        .rec(xlsb::CellRk, cell(0) + le32(rk_int(1)))
        .rec(c.type, c.payload)
        .rec(xlsb::ShortRk, short_cell() + le32(rk_int(9)));
    p.sheets = {{"S", rows.bytes()}};
    const std::string tail = std::string(c.expected.empty() ? "" : "; ") + "C1 N 9";
    EXPECT_EQ(one_sheet(make_xlsb(p)), "A1 N 1; " + c.expected + tail);
  }
}

// Excel writes a row's first cell in the long form and the cells right after
// it in the compact one; both must give the same sheet.
TEST(XlsbReader, CompactRecordsReadLikeTheirLongTwins) {
  XlsbParts p;
  p.shared_strings = {"姓名", "王小明", "李四"};
  Biff12 long_rows, mixed;
  long_rows.rec(xlsb::RowHdr, row_header(0))
      .rec(xlsb::CellRk, cell(0) + le32(rk_int(1)))
      .rec(xlsb::CellIsst, cell(1) + le32(0))
      .rec(xlsb::CellBlank, cell(2))
      .rec(xlsb::CellSt, cell(3) + wide("備註"))
      .rec(xlsb::RowHdr, row_header(1))
      .rec(xlsb::CellRk, cell(0) + le32(rk_int(2)))
      .rec(xlsb::CellIsst, cell(1) + le32(1))
      .rec(xlsb::CellReal, cell(2) + f64(0.5))
      .rec(xlsb::CellBool, cell(3) + std::string(1, '\0'))
      .rec(xlsb::CellError, cell(4) + std::string(1, '\x07'))
      .rec(xlsb::RowHdr, row_header(3))
      .rec(xlsb::CellIsst, cell(1) + le32(2))
      .rec(xlsb::CellSt, cell(2) + wide("x, y"));
  mixed.rec(xlsb::RowHdr, row_header(0))
      .rec(xlsb::ShortRk, short_cell() + le32(rk_int(1)))  // a row may begin compact: column A
      .rec(xlsb::ShortIsst, short_cell() + le32(0))
      .rec(xlsb::ShortBlank, short_cell())
      .rec(xlsb::ShortSt, short_cell() + wide("備註"))
      .rec(xlsb::RowHdr, row_header(1))
      .rec(xlsb::CellRk, cell(0) + le32(rk_int(2)))
      .rec(xlsb::ShortIsst, short_cell() + le32(1))
      .rec(xlsb::ShortReal, short_cell() + f64(0.5))
      .rec(xlsb::ShortBool, short_cell() + std::string(1, '\0'))
      .rec(xlsb::ShortError, short_cell() + std::string(1, '\x07'))
      .rec(xlsb::RowHdr, row_header(3))
      .rec(xlsb::CellIsst, cell(1) + le32(2))  // the row header starts the columns afresh
      .rec(xlsb::ShortSt, short_cell() + wide("x, y"));
  p.sheets = {{"S", long_rows.bytes()}};
  const std::string long_bytes = make_xlsb(p);
  p.sheets = {{"S", mixed.bytes()}};
  const std::string mixed_bytes = make_xlsb(p);
  const std::string expected =
      "A1 N 1; B1 T 姓名; D1 T 備註; A2 N 2; B2 T 王小明; C2 N 0.5; D2 B false; E2 E #DIV/0!; "
      "B4 T 李四; C4 T x, y";
  EXPECT_EQ(one_sheet(long_bytes), expected);
  EXPECT_EQ(one_sheet(mixed_bytes), expected);
  auto a = read_xlsb_workbook(long_bytes);
  auto b = read_xlsb_workbook(mixed_bytes);
  ASSERT_TRUE(a && b);
  auto ta = workbook_sheets(*a);
  auto tb = workbook_sheets(*b);
  ASSERT_TRUE(ta && tb);
  ASSERT_EQ(ta->size(), 1u);
  ASSERT_EQ(tb->size(), 1u);
  EXPECT_EQ((*ta)[0].text, "1\t姓名\t\t備註\t\n2\t王小明\t0.5\tfalse\t\n\t李四\t\"x, y\"\t\t\n");
  EXPECT_EQ((*tb)[0].text, (*ta)[0].text);
}

TEST(XlsbReader, SheetsInOrderAndTheirText) {
  XlsbParts p = sample();
  Biff12 second;
  second.rec(xlsb::RowHdr, row_header(2)).rec(xlsb::CellSt, cell(2) + wide("趙六, 主任"));
  p.sheets.push_back({"空白", ""});
  p.sheets.push_back({"隱藏", second.bytes()});
  p.date1904 = true;  // serials are kept as stored
  auto book = read_xlsb_workbook(make_xlsb(p));
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 3u);
  EXPECT_EQ(book->sheets[0].name, "名單");
  EXPECT_EQ(book->sheets[1].name, "空白");
  EXPECT_EQ(book->sheets[2].name, "隱藏");
  auto sheets = workbook_sheets(*book);
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 2u);
  EXPECT_EQ((*sheets)[0].text,
            "姓名\tinline 文字\t\t-42\t3.14\t0.5\t12.345\n"
            "王小明\t12345678901.25\t45306\t45307\t2.5\ttrue\t\n"
            "\t算出來\t0.25\tfalse\t\trich\t😀 emoji\n");
  EXPECT_EQ((*sheets)[1].name, "隱藏");
  EXPECT_EQ((*sheets)[1].text, "\"趙六, 主任\"\n");
}

TEST(XlsbReader, ShortAndOddRecordsArePassedOver) {
  Biff12 rows;
  rows.rec(xlsb::RowHdr, row_header(0))
      .rec(xlsb::CellReal, cell(0) + std::string(3, '\0'))         // value cut short
      .rec(xlsb::CellSt, cell(1) + le32(1000) + "ab")              // count beyond the record
      .rec(xlsb::CellIsst, cell(2) + le32(99))                     // no such shared string
      .rec(xlsb::CellRk, le32(16384) + le32(0) + le32(rk_int(1)))  // column off the grid
      .rec(xlsb::CellReal, cell(3) + f64(std::numeric_limits<double>::infinity()))
      .rec(0x1234, std::string(10, 'x'))        // a record we do not know
      .rec(xlsb::RowHdr, std::string(2, '\0'))  // row header cut short
      .rec(xlsb::CellRk, cell(4) + le32(rk_int(7)))
      .rec(xlsb::RowHdr, le32(2000000) + std::string(13, '\0'))  // row off the grid
      .rec(xlsb::CellRk, cell(0) + le32(rk_int(8)));
  XlsbParts p;
  p.sheets.push_back({"S", rows.bytes()});
  EXPECT_EQ(one_sheet(make_xlsb(p)), "E1 N 7");
}

TEST(XlsbReader, RefusesWhatIsNoBinaryWorkbook) {
  XlsxParts xml;
  xml.sheets.push_back({"S", "<sheetData/>", ""});
  const std::string ole =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(2000, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty file", "", "不是 xlsb 檔"},
      {"an xlsx", make_xlsx(xml), "不是 xlsb 檔"},
      {"encrypted", ole, "檔案已加密"},
      {"workbook record cut short", make_zip({{"xl/workbook.bin", std::string("\x9C\x01\x50", 3)}}),
       "檔案已損壞"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = read_xlsb_workbook(c.bytes);
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().message, c.message);
  }
}

TEST(XlsbReader, SurvivesTruncationAndBitFlips) {
  const std::string bytes = make_xlsb(sample());
  ASSERT_TRUE(read_xlsb_workbook(bytes));
  auto whole = [](std::string_view b) { return workbook_outcome(read_xlsb_workbook(b)); };
  // A cut package has lost its zip directory.
  expect_mutants(bytes, {.prefixes = true, .prefix_step = 3, .masks = {}}, MutantsMust::Refuse,
                 whole);
  // Damage the records themselves, past the zip's checks.
  const std::string records = sample().sheets[0].records;
  auto with_records = [](std::string_view r) {
    XlsbParts p = sample();
    p.sheets[0].records = std::string(r);
    return workbook_outcome(read_xlsb_workbook(make_xlsb(p)));
  };
  const MutantTally damaged = expect_mutants(records, {.prefixes = true, .masks = {0x80, 0x7F}},
                                             MutantsMust::ReadOrRefuse, with_records);
  EXPECT_GT(damaged.read, 0u);
}

}  // namespace
}  // namespace kv
