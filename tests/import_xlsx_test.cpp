#include <gtest/gtest.h>

#include <string>

#include "import/ooxml.h"
#include "import/sheet_text.h"
#include "import/workbook.h"
#include "mutation_check.h"
#include "ooxml_builder.h"
#include "reader_samples.h"
#include "test_support.h"

namespace kv {
namespace {

using namespace kv::testing;

using test_support::read_bytes;
using test_support::test_data;

// The text the import sees: "== name" and the sheet text for each sheet with content.
std::string import_text(const Workbook& book) {
  auto sheets = workbook_sheets(book);
  if (!sheets) return "error: " + sheets.error().message;
  std::string out;
  for (const auto& s : *sheets) out += "== " + s.name + "\n" + s.text;
  return out;
}

std::string one_sheet(std::string_view bytes) {
  auto book = read_xlsx_workbook(bytes);
  if (!book) return "error: " + book.error().message;
  if (book->sheets.size() != 1) return "sheets: " + std::to_string(book->sheets.size());
  if (!book->sheets[0].readable) return "unreadable";
  return describe(book->sheets[0]);
}

TEST(XlsxReader, SampleWorkbooksGiveTheirExpectedText) {
  for (const char* name : {"source.xlsx", "source.xlsm"}) {
    SCOPED_TRACE(name);
    const std::string bytes = read_bytes(test_data(name));
    ASSERT_FALSE(bytes.empty());
    auto book = read_xlsx_workbook(bytes);
    ASSERT_TRUE(book) << book.error().message;
    ASSERT_EQ(book->sheets.size(), 4u);  // the empty sheet is still a sheet of the workbook
    EXPECT_EQ(book->sheets[2].name, "空白");
    EXPECT_EQ(import_text(*book), read_bytes(test_data(std::string(name) + ".expected.txt")));
  }
}

TEST(XlsxReader, CellKindsAndPlacement) {
  const std::string styles =
      R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy/mm/dd"/>)"
      R"(<numFmt numFmtId="165" formatCode="0.00&quot;days&quot;"/><numFmt numFmtId="166" formatCode="[Red]#,##0"/></numFmts>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
      R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
      R"(<xf numFmtId="166"/><xf numFmtId="47"/></cellXfs>)";
  struct Case {
    const char* what;
    std::string rows;
    std::string sst;
    std::string want;
    std::string workbook_pr = "";
  } cases[] = {
      {"numbers",
       R"(<row r="1"><c r="A1"><v>1.5</v></c><c r="B1"><v>1E+21</v></c><c r="C1"><v> 42 </v></c>)"
       R"(<c r="D1"><v>-0.000123</v></c><c r="E1" t="n"><v>12345678901</v></c></row>)",
       "", "A1 N 1.5; B1 N 1000000000000000000000; C1 N 42; D1 N -0.000123; E1 N 12345678901"},
      {"a number cell holding no number keeps its text",
       R"(<row r="1"><c r="A1"><v>abc</v></c></row>)", "", "A1 T abc"},
      {"date styles by id and by format code, not by quoted text or colour",
       R"(<row r="1"><c r="A1" s="1"><v>45306</v></c><c r="B1" s="2"><v>45307</v></c><c r="C1" s="3"><v>2</v></c>)"
       R"(<c r="D1" s="4"><v>3</v></c><c r="E1" s="5"><v>0.25</v></c><c r="F1" s="99"><v>4</v></c></row>)",
       "", "A1 D 45306; B1 D 45307; C1 N 2; D1 N 3; E1 D 0.25; F1 N 4"},
      {"shared strings: rich runs joined, phonetic runs left out",
       R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>7</v></c></row>)",
       R"(<si><r><t>王</t></r><r><rPr><b/></rPr><t xml:space="preserve">小明 </t></r><rPh sb="0" eb="1"><t>ワン</t></rPh></si>)"
       R"(<si><t>plain</t><phoneticPr fontId="1"/></si>)",
       "A1 T 王小明 ; B1 T plain"},
      {"inline strings and formula strings",
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t>inline</t><rPh><t>x</t></rPh></is></c>)"
       R"(<c r="B1" t="str"><f>A1&amp;"!"</f><v>inline!</v></c><c r="C1" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c></row>)",
       "", "A1 T inline; B1 T inline!; C1 T ab"},
      {"_xHHHH_ escapes",
       R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>_xD83D__xDE00_!</t></is></c></row>)",
       R"(<si><t>a_x0009_b_x005F_x0041_</t></si>)", "A1 T a\tb_x0041_; B1 T \xF0\x9F\x98\x80!"},
      {"booleans and errors",
       R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c><c r="C1" t="e"><v>#DIV/0!</v></c></row>)",
       "", "A1 B true; B1 B false; C1 E #DIV/0!"},
      {"ISO date cells",
       R"(<row r="1"><c r="A1" t="d"><v>2024-01-15T12:00:00</v></c><c r="B1" t="d"><v>1900-02-28</v></c>)"
       R"(<c r="C1" t="d"><v>1900-03-01</v></c><c r="D1" t="d"><v>soon</v></c></row>)",
       "", "A1 D 45306.5; B1 D 59; C1 D 61; D1 T soon"},
      {"ISO date cells in a 1904 workbook keep that workbook's serials",
       R"(<row r="1"><c r="A1" t="d"><v>2024-01-15</v></c><c r="B1" s="1"><v>43844</v></c></row>)",
       "", "A1 D 43844; B1 D 43844", R"(<workbookPr date1904="1"/>)"},
      {"cells and rows without references follow the previous ones",
       R"(<row r="3"><c><v>1</v></c><c><v>2</v></c><c r="E3"><v>5</v></c><c><v>6</v></c></row><row><c><v>7</v></c></row>)"
       R"(<row><c r="C"><v>8</v></c></row>)",
       "", "A3 N 1; B3 N 2; E3 N 5; F3 N 6; A4 N 7; C5 N 8"},
      {"a style alone or a formula without a value is no cell",
       R"(<row r="1" spans="1:3"><c r="A1" s="1"/><c r="B1"><f>1+1</f></c><c r="C1" t="s"/><c r="D1"><v></v></c><c r="E1"><v>1</v></c></row>)",
       "<si><t>x</t></si>", "E1 N 1"},
      {"shared string index out of range is passed over",
       R"(<row r="1"><c r="A1" t="s"><v>5</v></c><c r="B1" t="s"><v>-1</v></c><c r="C1" t="s"><v>0</v></c></row>)",
       "<si><t>ok</t></si>", "C1 T ok"},
      {"the last cell of the grid and one beyond it",
       R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>9</v></c><c r="XFE1048576"><v>10</v></c></row>)"
       R"(<row r="1048577"><c r="A1048577"><v>11</v></c></row>)",
       "", "A1 N 1; XFD1048576 N 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(one_sheet(make_xlsx_rows(c.rows, c.sst, styles, c.workbook_pr)), c.want);
  }
}

TEST(XlsxReader, CellAtTheGridsEndGivesASparseText) {
  auto book = read_xlsx_workbook(make_xlsx_rows(
      R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>9</v></c></row>)"));
  ASSERT_TRUE(book);
  auto sheets = workbook_sheets(*book);
  ASSERT_TRUE(sheets) << sheets.error().message;
  ASSERT_EQ(sheets->size(), 1u);
  EXPECT_EQ((*sheets)[0].text,
            "1" + std::string(16383, '\t') + "\n" + std::string(16383, '\t') + "9\n");
}

TEST(XlsxReader, TheStatedUsedRangeNeverDropsCells) {
  // The <dimension> a file states only sizes the room made for the cells: one
  // that is too small, too large, reversed or nonsense reads the same cells.
  const std::string rows = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)"
                           R"(<row r="3"><c r="C3" t="inlineStr"><is><t>王</t></is></c></row>)";
  for (const char* range : {"", R"(<dimension ref="A1:C3"/>)", R"(<dimension ref="A1"/>)",
                            R"(<dimension ref="C3:A1"/>)", R"(<dimension ref="A1:XFD1048576"/>)",
                            R"(<dimension ref="ZZZZ9:"/>)", "<dimension/>"}) {
    SCOPED_TRACE(range);
    EXPECT_EQ(one_sheet(make_xlsx(
                  one_sheet_parts(std::string(range) + "<sheetData>" + rows + "</sheetData>"))),
              "A1 N 1; B1 N 2; C3 T 王");
  }
}

TEST(XlsxReader, SheetsInWorkbookOrderWithTheirRelationships) {
  // Relationship targets in every spelling producers use, listed out of order.
  const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<ZipEntry> entries = {
      {"_rels/.rels", R"(<Relationships><Relationship Id="r" Type=")" + ns +
                          R"(/officeDocument" Target="/book/main.xml"/></Relationships>)"},
      {"book/main.xml",
       R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rr=")" +
           ns +
           R"("><x:sheets><x:sheet name="第一" rr:id="c"/><x:sheet name="藏起來" state="veryHidden" rr:id="a"/>)"
           R"(<x:sheet name="Third" rr:id="b"/><x:sheet name="Missing" rr:id="zz"/><x:sheet name="Gone" rr:id="d"/></x:sheets></x:workbook>)"},
      {"book/_rels/main.xml.rels", R"(<Relationships><Relationship Id="a" Type=")" + ns +
                                       R"(/worksheet" Target="/book/s%20a.xml"/>)"
                                       R"(<Relationship Id="b" Type=")" +
                                       ns +
                                       R"(/worksheet" Target="../other/b.xml"/>)"
                                       R"(<Relationship Id="c" Type=")" +
                                       ns +
                                       R"(/worksheet" Target="./sheets/c.xml"/>)"
                                       R"(<Relationship Id="d" Type=")" +
                                       ns +
                                       R"(/worksheet" Target="sheets/d.xml"/></Relationships>)"},
      {"book/s a.xml",
       xlsx_sheet_xml(
           R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c></row></sheetData>)")},
      {"other/b.xml",
       xlsx_sheet_xml(
           R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>B</t></is></c></row></sheetData>)")},
      {"book/sheets/c.xml",
       xlsx_sheet_xml(R"(<sheetData><row r="2"><c r="B2"><v>3</v></c></row></sheetData>)")},
  };
  auto book = read_xlsx_workbook(make_zip(entries));
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 5u);
  const char* names[] = {"第一", "藏起來", "Third", "Missing", "Gone"};
  const char* cells[] = {"B2 N 3", "A1 T A", "A1 T B", "", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(book->sheets[i].name, names[i]);
    EXPECT_EQ(describe(book->sheets[i]), cells[i]);
    EXPECT_EQ(book->sheets[i].readable, i < 3) << i;
  }
}

TEST(XlsxReader, ADamagedSheetIsPassedOverAndTheOthersRead) {
  XlsxParts p;
  p.sheets.push_back(
      {"good", R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)", ""});
  p.sheets.push_back({"broken", R"(<sheetData><row r="1"><c r="A1"><v>2</v></c></row>)", ""});
  p.sheets.push_back({"entities", R"(<sheetData/>)", ""});
  auto entries = xlsx_entries(p);
  // Give the third sheet a DOCTYPE with nested entities (billion laughs).
  for (auto& e : entries) {
    if (e.name != "xl/worksheets/sheet3.xml") continue;
    e.data =
        R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
        R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)"
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&d;&d;&d;</t></is></c></row></sheetData></worksheet>)";
  }
  auto book = read_xlsx_workbook(make_zip(entries));
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_EQ(book->sheets.size(), 3u);
  EXPECT_TRUE(book->sheets[0].readable);
  EXPECT_FALSE(book->sheets[1].readable);
  EXPECT_FALSE(book->sheets[2].readable);
  EXPECT_TRUE(book->sheets[2].empty());
  EXPECT_EQ(import_text(*book), "== good\n1\n");
}

TEST(XlsxReader, RefusesWhatIsNoWorkbook) {
  const std::string ole =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(2000, '\0');
  std::vector<ZipEntry> doctype_book = xlsx_entries(one_sheet_parts("<sheetData/>"));
  for (auto& e : doctype_book)
    if (e.name == "xl/workbook.xml")
      e.data = R"(<!DOCTYPE x [<!ENTITY e "x">]><workbook><sheets/></workbook>)";
  std::vector<ZipEntry> many_sheets = xlsx_entries(one_sheet_parts("<sheetData/>"));
  std::string sheet_list;
  for (int i = 0; i <= 10000; ++i)
    sheet_list += "<sheet name=\"s" + std::to_string(i) + "\" r:id=\"x\"/>";
  for (auto& e : many_sheets)
    if (e.name == "xl/workbook.xml")
      e.data = R"(<workbook xmlns:r="r"><sheets>)" + sheet_list + "</sheets></workbook>";
  ZipEntry encrypted_sheet{"xl/worksheets/sheet1.xml", xlsx_sheet_xml("<sheetData/>")};
  encrypted_sheet.flags = 1;
  std::vector<ZipEntry> enc = xlsx_entries(one_sheet_parts("<sheetData/>"));
  for (auto& e : enc)
    if (e.name == encrypted_sheet.name) e = encrypted_sheet;
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty file", "", "不是 xlsx 檔"},
      {"plain text", "name\nAmy\n", "不是 xlsx 檔"},
      {"encrypted (OLE-wrapped) workbook", ole, "檔案已加密"},
      {"zip without a workbook", make_zip({{"content.xml", "<x/>"}}), "不是 xlsx 檔"},
      {"workbook with a DOCTYPE", make_zip(doctype_book), "檔案已損壞"},
      {"encrypted member", make_zip(enc), "檔案已加密"},
      {"ten thousand and one sheets", make_zip(many_sheets), "工作表太多，不像是名單"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = read_xlsx_workbook(c.bytes);
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().message, c.message);
  }
}

TEST(XlsxReader, ZipBombsFailQuickly) {
  // A sheet that inflates past the workbook's budget, once with honest sizes
  // and once claiming to be tiny; and many small members adding up past it.
  const std::string chunk(1 << 20, ' ');
  const std::uint64_t mib = (kMaxInflatedBytes >> 20) + 1;
  std::string head = xlsx_sheet_xml("<sheetData>");
  head.resize(head.size() - std::string_view("</worksheet>").size());
  const ZipEntry sheet =
      bomb_entry("xl/worksheets/sheet1.xml", head, chunk, mib, "</sheetData></worksheet>");
  struct Case {
    const char* what;
    std::int64_t fake_size;
    int sheets;
  } cases[] = {{"honest sizes", -1, 1}, {"declared sizes lie", 100, 1}, {"many sheets", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XlsxParts p;
    for (int i = 0; i < (c.sheets ? 1 : 40); ++i)
      p.sheets.push_back({"S" + std::to_string(i), "<sheetData/>", ""});
    auto entries = xlsx_entries(p);
    for (auto& e : entries) {
      if (e.name.starts_with("xl/worksheets/")) {
        const std::string name = e.name;
        e = c.sheets ? sheet
                     : bomb_entry(name, "<worksheet><sheetData>", chunk, mib / 40 + 1,
                                  "</sheetData></worksheet>");
        e.name = name;
        e.fake_size = c.fake_size;
      }
    }
    const std::string bytes = make_zip(entries);
    ASSERT_LT(bytes.size(), 2u << 20);
    auto book = read_xlsx_workbook(bytes);
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().message, "內容太大，不像是名單");
  }
}

// Damaged copies of a small workbook must give a result or a refusal with a
// reason, never a crash, a hang or an exception; they run under the sanitizers in CI.
TEST(XlsxReader, SurvivesTruncationAndBitFlips) {
  const XlsxParts stored = xlsx_sample_parts();
  auto whole = [](std::string_view b) { return workbook_outcome(read_xlsx_workbook(b)); };
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    XlsxParts p = stored;
    p.deflate = deflate;
    const std::string bytes = make_xlsx(p);
    ASSERT_TRUE(read_xlsx_workbook(bytes));
    // A cut package has lost its zip directory.
    expect_mutants(bytes, {.prefixes = true, .masks = {}}, MutantsMust::Refuse, whole);
    const MutantTally flips = expect_mutants(bytes, {.prefixes = false, .masks = {0x5A}},
                                             MutantsMust::ReadOrRefuse, whole);
    EXPECT_GT(flips.refused, bytes.size() / 4);  // most land in checked bytes
  }
  // The zip's checks stop most damage before the XML parsers; damage the parts themselves too.
  const std::string sheet = stored.sheets[0].body;
  auto with_sheet = [&](std::string_view body) {
    XlsxParts p = stored;
    p.sheets[0].body = std::string(body);
    return workbook_outcome(read_xlsx_workbook(make_xlsx(p)));
  };
  const MutantTally damaged = expect_mutants(sheet, {.prefixes = true, .masks = {0x21}},
                                             MutantsMust::ReadOrRefuse, with_sheet);
  EXPECT_GT(damaged.read, 0u);
}

TEST(OoxmlHelpers, ResolvesPartNames) {
  struct Case {
    const char* source;
    const char* target;
    const char* want;
  } cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "../customXml/item.xml", "customXml/item.xml"},
      {"xl/workbook.xml", "../../../etc/passwd", "etc/passwd"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "sheet%201.xml#frag", "xl/sheet 1.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_part(c.source, c.target), c.want) << c.target;
}

TEST(OoxmlHelpers, DateFormatCodes) {
  struct Case {
    const char* code;
    bool date;
  } cases[] = {
      {"yyyy/mm/dd", true},
      {"h:mm AM/PM", true},
      {"[h]:mm", true},
      {"[$-404]e/m/d", true},
      {"yyyy\"年\"m\"月\"", true},
      {"General", false},
      {"0.00", false},
      {"#,##0\"days\"", false},
      {"[Red]0.0", false},
      {"0.00E+00", false},
      {"\\d0", false},
      {"_-* #,##0_-", false},
      {"@", false},
      {"\"unterminated", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_date_format_code(c.code), c.date) << c.code;
}

TEST(OoxmlHelpers, IsoDatesToSerials) {
  struct Case {
    const char* iso;
    bool date1904;
    double want;  // -1: not a date
  } cases[] = {
      {"1900-01-01", false, 1},
      {"1900-02-28", false, 59},
      {"1900-03-01", false, 61},
      {"2024-01-15", false, 45306},
      {"2024-01-15T18:00:00Z", false, 45306.75},
      {"2024-01-15T06:00:00.5+08:00", false, 45306.25 + 0.5 / 86400},
      {"T12:00", false, 0.5},
      {"1904-01-02", true, 1},
      {"1899-12-30", false, -1},
      {"2023-02-29", false, -1},
      {"2024-13-01", false, -1},
      {"2024-01-15T25:00", false, -1},
      {"2024-01-15x", false, -1},
      {"", false, -1},
  };
  for (const auto& c : cases) {
    auto got = iso_to_serial(c.iso, c.date1904);
    if (c.want < 0) {
      EXPECT_FALSE(got) << c.iso;
    } else {
      ASSERT_TRUE(got) << c.iso;
      EXPECT_DOUBLE_EQ(*got, c.want) << c.iso;
    }
  }
}

}  // namespace
}  // namespace kv
