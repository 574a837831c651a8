// The xls reader: the sample workbook, cell kinds by record, strings split
// across CONTINUE records, formula results, the sheet list, the compound file
// container, and damaged or hostile files.
#include <gtest/gtest.h>

#include <optional>

#include "import/sheet_text.h"
#include "import/workbook.h"
#include "import_cells.h"
#include "mutation_check.h"
#include "reader_samples.h"
#include "test_support.h"
#include "xls_writer.h"

namespace kv {
namespace {

using namespace xlswrite;
using kv::testing::xls_samples::small_mini_file;
using kv::testing::xls_samples::small_valid_file;

std::string read_data_file(const std::string& name) {
  return test_support::read_bytes(test_support::test_data(name));
}

using kv::testing::PlacedCell;

std::optional<PlacedCell> find_cell(const WorkbookSheet& sheet, std::uint32_t row,
                                    std::uint32_t col) {
  std::optional<PlacedCell> found;
  for (const PlacedCell& c : kv::testing::placed_cells(sheet)) {
    if (c.row == row && c.col == col) {
      EXPECT_FALSE(found) << "two cells at " << row << "," << col;
      found = c;
    }
  }
  return found;
}

// The cells of a one-sheet workbook built from `body` (and `globals`).
WorkbookSheet read_one_sheet(const std::string& body, const std::string& globals = "") {
  auto book = read_xls_workbook(xls_file(globals, {{u"S", body}}));
  EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error().message);
  if (!book.ok() || book->sheets.size() != 1) return {};
  return book->sheets[0];
}

std::string text_of(const std::optional<PlacedCell>& c) { return c ? c->text : "<missing>"; }

void set_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
std::uint32_t get_u32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
std::size_t sector_offset(std::uint32_t sector) { return (std::size_t{sector} + 1) * 512; }

// ---- The sample workbook ----

TEST(XlsSample, GivesTheExpectedImportText) {
  const std::string bytes = read_data_file("source.xls");
  ASSERT_FALSE(bytes.empty());
  auto book = read_xls_workbook(bytes);
  ASSERT_TRUE(book.ok()) << book.error().message;
  auto sheets = workbook_sheets(*book);
  ASSERT_TRUE(sheets.ok()) << sheets.error().message;
  std::string text;
  for (const Sheet& s : *sheets) text += "== " + s.name + "\n" + s.text;
  EXPECT_EQ(text, read_data_file("source.xls.expected.txt"));
}

TEST(XlsSample, KeepsEverySheetAndTheCellKinds) {
  auto book = read_xls_workbook(read_data_file("source.xls"));
  ASSERT_TRUE(book.ok()) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 4u);
  EXPECT_EQ(book->sheets[2].name, "空白");
  EXPECT_TRUE(book->sheets[2].empty());
  EXPECT_EQ(book->sheets[3].name, "隱藏");

  const WorkbookSheet& s = book->sheets[0];
  struct Case {
    std::uint32_t row, col;
    CellKind kind;
  } cases[] = {
      {0, 0, CellKind::Text},  {1, 1, CellKind::Integer}, {1, 2, CellKind::Number},
      {1, 3, CellKind::Date},  {1, 4, CellKind::Boolean}, {4, 1, CellKind::Text},  // "007"
      {5, 4, CellKind::Error}, {5, 3, CellKind::Date},
  };
  for (const Case& c : cases) {
    const std::optional<PlacedCell> cell = find_cell(s, c.row, c.col);
    ASSERT_TRUE(cell) << c.row << "," << c.col;
    EXPECT_EQ(cell->kind, c.kind) << c.row << "," << c.col;
  }
  EXPECT_EQ(find_cell(s, 4, 1)->text, "007");
  EXPECT_EQ(find_cell(s, 1, 3)->number(), 45306);
  EXPECT_FALSE(find_cell(s, 5, 1));  // the blank cell mid-row is not stored
}

// ---- Cell kinds ----

TEST(XlsCells, EachRecordGivesItsKindAndValue) {
  // XF 16 on: built-in date 14, custom formats 164..168, built-in 47, 2.
  const std::string globals = format(164, u"yyyy/mm/dd hh:mm") + format(165, u"0.00\"days\"") +
                              format(166, u"[h]:mm") + format(167, u"[Red]0.00;[Blue]-0.00") +
                              format(168, u"#,##0\\m") + xf(14) + xf(164) + xf(165) + xf(166) +
                              xf(167) + xf(47) + xf(2) + xf(168) + sst({u"共用", u"second"});
  const std::string body =
      label(0, 0, u"名字") + number(0, 1, 2.5) + rk(0, 2, rk_int(-7)) +
      rk(0, 3, rk_int(1234, true)) + rk(0, 4, rk_double(1.5)) + rk(0, 5, rk_double(3.0, true)) +
      boolerr(1, 0, 1, false) + boolerr(1, 1, 0, false) + boolerr(1, 2, 0x07, true) + blank(1, 3) +
      mulblank(1, 4, 8) + label_sst(1, 9, 1) + label_sst(1, 10, 99) + number(2, 0, 45306, 16) +
      number(2, 1, 45306.5, 17) + number(2, 2, 3, 18) + number(2, 3, 1.25, 19) +
      number(2, 4, 5, 20) + rk(2, 5, rk_int(45306), 16) + number(2, 6, 0.75, 21) +
      number(2, 7, 8, 22) + number(2, 8, 9, 23) +
      number(2, 9, 10, 999);  // an XF index the workbook does not have

  const WorkbookSheet s = read_one_sheet(body, globals);
  struct Case {
    std::uint32_t row, col;
    CellKind kind;
    double value;  // number, integer or boolean
    const char* text;
  } cases[] = {
      {0, 0, CellKind::Text, 0, "名字"}, {0, 1, CellKind::Number, 2.5, ""},
      {0, 2, CellKind::Integer, -7, ""}, {0, 3, CellKind::Number, 12.34, ""},
      {0, 4, CellKind::Number, 1.5, ""}, {0, 5, CellKind::Number, 0.03, ""},
      {1, 0, CellKind::Boolean, 1, ""},  {1, 1, CellKind::Boolean, 0, ""},
      {1, 2, CellKind::Error, 0, ""},    {1, 9, CellKind::Text, 0, "second"},
      {2, 0, CellKind::Date, 45306, ""}, {2, 1, CellKind::Date, 45306.5, ""},
      {2, 2, CellKind::Number, 3, ""},   {2, 3, CellKind::Date, 1.25, ""},
      {2, 4, CellKind::Number, 5, ""},   {2, 5, CellKind::Date, 45306, ""},
      {2, 6, CellKind::Date, 0.75, ""},  {2, 7, CellKind::Number, 8, ""},
      {2, 8, CellKind::Number, 9, ""},   {2, 9, CellKind::Number, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.row << "," << c.col);
    const std::optional<PlacedCell> cell = find_cell(s, c.row, c.col);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->kind, c.kind);
    switch (c.kind) {
      case CellKind::Integer:
        EXPECT_EQ(cell->integer(), c.value);
        break;
      case CellKind::Boolean:
        EXPECT_EQ(cell->boolean(), c.value != 0);
        break;
      case CellKind::Text:
        EXPECT_EQ(cell->text, c.text);
        break;
      case CellKind::Number:
      case CellKind::Date:
        EXPECT_DOUBLE_EQ(cell->number(), c.value);
        break;
      default:
        break;
    }
  }
  // Blank cells and a shared-string index past the table are not stored.
  EXPECT_EQ(s.size(), std::size(cases));
}

TEST(XlsCells, MulRkSpreadsOverItsColumns) {
  const WorkbookSheet s = read_one_sheet(
      mulrk(3, 2, {rk_int(1), rk_int(-5), rk_int(250, true), rk_double(0.5), rk_int(-536870912)}));
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(find_cell(s, 3, 2)->integer(), 1);
  EXPECT_EQ(find_cell(s, 3, 3)->integer(), -5);
  EXPECT_DOUBLE_EQ(find_cell(s, 3, 4)->number(), 2.5);
  EXPECT_DOUBLE_EQ(find_cell(s, 3, 5)->number(), 0.5);
  EXPECT_EQ(find_cell(s, 3, 6)->integer(), -536870912);  // the smallest 30-bit integer
}

TEST(XlsCells, DimensionsAreOnlyAHint) {
  // Claims the whole grid but holds one cell: nothing is sized by the claim.
  WorkbookSheet s = read_one_sheet(dimensions(0, 65536, 0, 256) + number(65535, 255, 1));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(kv::testing::placed_cells(s)[0].row, 65535u);
  EXPECT_EQ(kv::testing::placed_cells(s)[0].col, 255u);

  // Claims one cell but holds cells far outside it: all are read.
  s = read_one_sheet(dimensions(0, 1, 0, 1) + number(0, 0, 1) + number(100, 10, 2) +
                     label(5000, 200, u"遠"));
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(text_of(find_cell(s, 5000, 200)), "遠");
}

// ---- Strings ----

TEST(XlsStrings, SharedStringsSplitAcrossContinueRecords) {
  // Built by hand so that every kind of seam is there: a string that starts
  // one byte a character and goes on two (and the reverse), rich runs, and
  // phonetic data split across a seam (no flag byte there).
  Bytes sst_data;
  sst_data.u32(5).u32(5);
  sst_data.u16(3).u8(0).chars(u"abc", false);
  sst_data.u16(9).u8(0).chars(u"ABCDEF", false);  // ... 王小明 in the next record
  Bytes c1;
  c1.u8(1).chars(u"王小明", true);
  c1.u16(5).u8(1).chars(u"李四", true);  // ... "xyz" one byte each in the next record
  Bytes c2;
  c2.u8(0).chars(u"xyz", false);
  c2.u16(4).u8(0x08 | 0x01).u16(2).chars(u"粗體字樣", true).u32(0x00010000).u32(0x00020001);
  c2.u16(2).u8(0x04).u32(10).chars(u"ok", false).raw("PHONE");  // 5 of the 10 bytes
  Bytes c3;
  c3.raw("TIC!!");
  const std::string globals = record(0x00FC, sst_data.s) + record(0x003C, c1.s) +
                              record(0x003C, c2.s) + record(0x003C, c3.s);
  std::string body;
  for (unsigned i = 0; i < 5; ++i) body += label_sst(i, 0, i);

  const WorkbookSheet s = read_one_sheet(body, globals);
  const char* expected[] = {"abc", "ABCDEF王小明", "李四xyz", "粗體字樣", "ok"};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(text_of(find_cell(s, i, 0)), expected[i]) << i;
}

TEST(XlsStrings, ManySeamsReadBack) {
  std::vector<std::u16string> strings;
  for (int i = 0; i < 400; ++i) {
    std::u16string t = (i % 3 == 0) ? u"名字" : u"name";
    t += std::u16string(static_cast<std::size_t>(i % 37), i % 2 ? u'甲' : u'x');
    t += static_cast<char16_t>(u'0' + i % 10);
    strings.push_back(t);
  }
  std::string body;
  for (unsigned i = 0; i < strings.size(); ++i) body += label_sst(i, 0, i);
  const WorkbookSheet s = read_one_sheet(body, sst(strings, 100));
  ASSERT_EQ(s.size(), strings.size());
  for (unsigned i = 0; i < strings.size(); ++i) {
    std::u16string got_expected = strings[i];
    std::string utf8;
    for (char16_t c : got_expected) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    ASSERT_EQ(text_of(find_cell(s, i, 0)), utf8) << i;
  }
}

TEST(XlsStrings, SurrogatePairsAndLoneSurrogates) {
  const WorkbookSheet s =
      read_one_sheet(label(0, 0, u"𠀋名") + label(0, 1, std::u16string(1, 0xD800) + u"a"));
  EXPECT_EQ(text_of(find_cell(s, 0, 0)), "𠀋名");
  EXPECT_EQ(text_of(find_cell(s, 0, 1)),
            "\xEF\xBF\xBD"
            "a");
}

// ---- Formulas ----

TEST(XlsFormulas, CachedResultsByKind) {
  Bytes split_string;  // a STRING record continued with the other character width
  split_string.u16(5).u8(0).chars(u"ab", false);
  Bytes rest;
  rest.u8(1).chars(u"中文字", true);
  const std::string body =
      formula_number(0, 0, 42.5) + formula_special(0, 1, 0) + string_result(u"結果") +
      formula_special(0, 2, 0) + record(0x04BC, std::string(16, '\0')) + string_result(u"shared") +
      formula_special(0, 3, 1, 1) + formula_special(0, 4, 2, 0x2A) + formula_special(0, 5, 3) +
      formula_special(0, 6, 0) + number(0, 7, 7) +  // STRING missing: nothing for 0,6
      string_result(u"orphan") +                    // a STRING with no formula before it
      formula_special(0, 8, 0) + record(0x0207, split_string.s) + record(0x003C, rest.s) +
      formula_number(0, 9, 45000, 16);
  const WorkbookSheet s = read_one_sheet(body, xf(14));

  EXPECT_EQ(find_cell(s, 0, 0)->kind, CellKind::Number);
  EXPECT_EQ(find_cell(s, 0, 0)->number(), 42.5);
  EXPECT_EQ(text_of(find_cell(s, 0, 1)), "結果");
  EXPECT_EQ(text_of(find_cell(s, 0, 2)), "shared");
  ASSERT_TRUE(find_cell(s, 0, 3));
  EXPECT_EQ(find_cell(s, 0, 3)->kind, CellKind::Boolean);
  EXPECT_TRUE(find_cell(s, 0, 3)->boolean());
  ASSERT_TRUE(find_cell(s, 0, 4));
  EXPECT_EQ(find_cell(s, 0, 4)->kind, CellKind::Error);
  EXPECT_FALSE(find_cell(s, 0, 5));
  EXPECT_FALSE(find_cell(s, 0, 6));
  EXPECT_EQ(text_of(find_cell(s, 0, 8)), "ab中文字");
  ASSERT_TRUE(find_cell(s, 0, 9));
  EXPECT_EQ(find_cell(s, 0, 9)->kind, CellKind::Date);
  EXPECT_EQ(s.size(), 8u);
}

// ---- Sheets and workbook ----

TEST(XlsWorkbook, SheetsInOrderWithHiddenOnesAndWithoutCharts) {
  const std::string file = xls_file("", {{u"名單", label(0, 0, u"a")},
                                         {u"圖表", "", 0, 2},
                                         {u"隱藏", label(0, 0, u"b"), 1},
                                         {u"Macro1", "", 0, 1},
                                         {u"深藏", label(0, 0, u"c"), 2},
                                         {u"Empty", ""}});
  auto book = read_xls_workbook(file);
  ASSERT_TRUE(book.ok()) << book.error().message;
  std::vector<std::string> names;
  for (const WorkbookSheet& s : book->sheets) {
    names.push_back(s.name);
    EXPECT_TRUE(s.readable) << s.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"名單", "隱藏", "深藏", "Empty"}));
  EXPECT_EQ(text_of(find_cell(book->sheets[2], 0, 0)), "c");
}

TEST(XlsWorkbook, ReaderErrors) {
  const std::string sheet_body = label(0, 0, u"x");
  std::string biff5 = bof(0x0005, 0x0500) + eof();
  biff5.resize(4096, '\0');
  std::string biff8_in_book = workbook_stream("", {{u"S", sheet_body}});
  biff8_in_book.resize(4096, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"password", xls_file(filepass(), {{u"S", sheet_body}}), "檔案有設密碼"},
      {"encrypted package", compound_file({{u"EncryptionInfo", "x"}, {u"EncryptedPackage", "y"}}),
       "檔案有設密碼"},
      {"not a compound file",
       "PK\x03\x04 not an xls at all, but long enough" + std::string(600, 'z'), "不是 xls 檔案"},
      {"empty", "", "不是 xls 檔案"},
      {"no workbook stream", compound_file({{u"Other", std::string(5000, 'a')}}),
       "xls 檔案裡找不到活頁簿"},
      {"Excel 95 workbook", compound_file({{u"Book", biff5}}), "不支援 Excel 95 及更早的 xls 格式"},
      {"not BIFF inside", compound_file({{u"Workbook", std::string(5000, 'q')}}), "xls 檔案已損壞"},
  };
  for (const Case& c : cases) {
    auto book = read_xls_workbook(c.bytes);
    ASSERT_FALSE(book.ok()) << c.what;
    EXPECT_EQ(book.error().message, c.message) << c.what;
  }
  // A BIFF8 workbook in a stream called "Book" is read.
  auto book = read_xls_workbook(compound_file({{u"Book", biff8_in_book}}));
  ASSERT_TRUE(book.ok()) << book.error().message;
  EXPECT_EQ(text_of(find_cell(book->sheets.at(0), 0, 0)), "x");
}

// ---- Compound file container ----

TEST(XlsContainer, SmallStreamInTheMiniStream) {
  const std::string stream = workbook_stream("", {{u"S", label(0, 0, u"小")}});
  ASSERT_LT(stream.size(), 4096u);
  auto book = read_xls_workbook(
      compound_file({{u"\x05SummaryInformation", "meta"}, {u"Workbook", stream}}));
  ASSERT_TRUE(book.ok()) << book.error().message;
  EXPECT_EQ(text_of(find_cell(book->sheets.at(0), 0, 0)), "小");
}

TEST(XlsContainer, ManyFatSectorsThroughTheDifat) {
  // More than 109 FAT sectors: the later ones are listed in DIFAT sectors, and
  // the workbook stream lies past the sectors the header lists.
  std::string stream = workbook_stream("", {{u"S", label(0, 0, u"遠")}});
  stream.resize(4096, '\0');
  const std::string file =
      compound_file({{u"Padding", std::string(8u << 20, '\0')}, {u"Workbook", stream}});
  ASSERT_GT(get_u32(file, 0x48), 0u) << "the writer should have made DIFAT sectors";
  auto book = read_xls_workbook(file);
  ASSERT_TRUE(book.ok()) << book.error().message;
  EXPECT_EQ(text_of(find_cell(book->sheets.at(0), 0, 0)), "遠");

  // A DIFAT chain that loops back on itself while more FAT sectors are claimed.
  std::string looped = file;
  const std::uint32_t difat = get_u32(file, 0x44);
  set_u32(looped, sector_offset(difat) + 508, difat);
  set_u32(looped, 0x2C, get_u32(file, 0x2C) + 127);
  EXPECT_FALSE(read_xls_workbook(looped).ok());
}

// ---- Damaged and hostile files ----

TEST(XlsHostile, SectorChainLoopsAreRefused) {
  const std::string file = small_valid_file();
  ASSERT_TRUE(read_xls_workbook(file).ok());
  // The workbook stream is the chain 0..7; make sector 3 point back to 1.
  std::string looped = file;
  const std::size_t fat = sector_offset(get_u32(file, 0x4C));
  set_u32(looped, fat + 3 * 4, 1);
  auto book = read_xls_workbook(looped);
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().message, "xls 檔案已損壞");

  // A directory chain that points at itself.
  std::string dir_loop = file;
  const std::uint32_t dir = get_u32(file, 0x30);
  set_u32(dir_loop, fat + dir * 4, dir);
  EXPECT_FALSE(read_xls_workbook(dir_loop).ok());

  // Sibling links that loop in the directory tree: still found, no hang.
  std::string tree_loop = file;
  set_u32(tree_loop, sector_offset(dir) + 128 + 0x44, 1);  // left sibling = itself
  set_u32(tree_loop, sector_offset(dir) + 128 + 0x48, 0);  // right sibling = the root
  EXPECT_TRUE(read_xls_workbook(tree_loop).ok());
}

TEST(XlsHostile, MiniFatLoopIsRefused) {
  const std::string stream = workbook_stream("", {{u"S", label(0, 0, u"x")}});
  std::string file = compound_file({{u"Workbook", stream}});
  ASSERT_TRUE(read_xls_workbook(file).ok());
  const std::size_t mini_fat = sector_offset(get_u32(file, 0x3C));
  set_u32(file, mini_fat + 4, 0);
  EXPECT_FALSE(read_xls_workbook(file).ok());
}

// Where each BOUNDSHEET record's stream position field sits in a workbook stream.
std::vector<std::size_t> sheet_position_fields(const std::string& stream) {
  std::vector<std::size_t> out;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const unsigned type =
        static_cast<unsigned char>(stream[at]) | static_cast<unsigned char>(stream[at + 1]) << 8;
    const unsigned len = static_cast<unsigned char>(stream[at + 2]) |
                         static_cast<unsigned char>(stream[at + 3]) << 8;
    if (type == 0x000A) break;
    if (type == 0x0085) out.push_back(at + 4);
    at += 4 + len;
  }
  return out;
}

TEST(XlsHostile, SheetPositionsThatLie) {
  std::string stream = workbook_stream("", {{u"A", label(0, 0, u"a")}, {u"B", label(0, 0, u"b")}});
  const std::vector<std::size_t> fields = sheet_position_fields(stream);
  ASSERT_EQ(fields.size(), 2u);
  // The second sheet's position points past the stream, then at the first's.
  std::string past_end = stream;
  set_u32(past_end, fields[1], 0x7FFFFFF0);
  std::string same = stream;
  set_u32(same, fields[1], get_u32(stream, fields[0]));
  for (std::string* s : {&past_end, &same}) {
    s->resize(std::max<std::size_t>(s->size(), 4096), '\0');
    auto book = read_xls_workbook(compound_file({{u"Workbook", *s}}));
    ASSERT_TRUE(book.ok()) << book.error().message;
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_TRUE(book->sheets[0].readable);
    EXPECT_EQ(text_of(find_cell(book->sheets[0], 0, 0)), "a");
    EXPECT_FALSE(book->sheets[1].readable);
  }
}

TEST(XlsHostile, OverlappingSheetsAreRefused) {
  // 300 sheets whose positions point one after another into the first
  // sheet's records, none closed: reading each to the end would walk the
  // stream 300 times (a file of a few MB built this way would freeze).
  constexpr unsigned kSheets = 300;
  std::string step = bof(0x0010);
  step += number(0, 0, 1);
  std::string body;
  for (unsigned i = 0; i < kSheets; ++i) body += step;
  std::vector<SheetSpec> sheets(kSheets, SheetSpec{u"S", ""});
  sheets[0].body = body;
  std::string stream = workbook_stream("", sheets);
  const std::vector<std::size_t> fields = sheet_position_fields(stream);
  ASSERT_EQ(fields.size(), kSheets);
  const std::uint32_t first =
      get_u32(stream, fields[0]) + static_cast<std::uint32_t>(bof(0x0010).size());
  for (unsigned i = 1; i < kSheets; ++i) {
    set_u32(stream, fields[i], first + static_cast<std::uint32_t>(i * step.size()));
  }
  auto book = read_xls_workbook(compound_file({{u"Workbook", stream}}));
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().message, "xls 檔案已損壞");
}

TEST(XlsHostile, CopiedTextIsCapped) {
  // One 8,000-character string referenced by 12,000 cells would copy 288 MB:
  // spread over five sheets the workbook's cap stops it, in one sheet the
  // sheet's own.
  const std::u16string big(8000, u'字');
  std::string body;
  for (unsigned i = 0; i < 2400; ++i) body += label_sst(i / 100, i % 100, 0);
  auto book = read_xls_workbook(xls_file(
      sst({big}), {{u"S1", body}, {u"S2", body}, {u"S3", body}, {u"S4", body}, {u"S5", body}}));
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().message, "儲存格的文字合計超過 256 MB");
  EXPECT_TRUE(is_over_limit(book.error()));
  for (unsigned i = 2400; i < 12000; ++i) body += label_sst(i / 100, i % 100, 0);
  book = read_xls_workbook(xls_file(sst({big}), {{u"S", body}}));
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().message, "工作表「S」的內容超過 64 MB");
}

TEST(XlsHostile, EveryPrefixFailsCleanly) {
  for (const std::string& file : {small_valid_file(), small_mini_file()}) {
    ASSERT_TRUE(read_xls_workbook(file).ok());
    for (std::size_t n = 0; n < file.size(); ++n) {
      auto book = read_xls_workbook(std::string_view(file).substr(0, n));
      // The FAT is the file's last sector: only a cut through its unused tail
      // may still read. Any other cut is reported, never a crash or a hang.
      if (book.ok()) {
        EXPECT_GT(n, file.size() - 512) << n;
      }
    }
  }
}

TEST(XlsHostile, FlippedBytesNeverCrash) {
  using namespace kv::testing;
  for (const std::string& file : {small_valid_file(), small_mini_file()}) {
    const MutantTally flips = expect_mutants(
        file, {.prefixes = false, .masks = {0x01, 0x10, 0x80, 0xFF}}, MutantsMust::ReadOrRefuse,
        [](std::string_view bytes) { return workbook_outcome(read_xls_workbook(bytes)); });
    EXPECT_GT(flips.read, 0u);  // most flips land in padding and unused fields
    EXPECT_GT(flips.refused, 0u);
  }
}

}  // namespace
}  // namespace kv
