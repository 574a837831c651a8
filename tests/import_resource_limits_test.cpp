// Hostile workbooks under a fixed memory ceiling: a 500-byte ods whose rows
// repeat up to the cell limit, an xlsx of many tiny cells, one long shared
// string shown by thousands of cells on many sheets (xlsx and xlsb), cells so
// far apart that the text is mostly TABs, and a real list of 1.2 million cells
// and 0.84 million strings, made here, are read through the import route in a child process whose
// address space is capped with setrlimit. The read must give sheets or a notice and end normally,
// never abort or be killed. POSIX only; skipped under AddressSanitizer, whose shadow memory cannot
// live under an address-space cap.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "import/import_preview.h"
#include "import/import_source.h"
#include "import/workbook.h"
#include "reader_samples.h"
#include "test_support.h"
#include "workbook_shapes.h"
#include "zip_writer.h"

namespace kv {
namespace {

// The ceiling the readers must live under: the import keeps a workbook at the
// cell limit well below it.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;  // 1 GiB

struct CappedRead {
  bool exited = false;  // ended normally with the outcome below
  int status = 0;
  bool read = false;
  std::size_t sheets = 0;
  std::string notice;
};

// open_spreadsheet_for_import(path) and the import preview of its sheets, in a
// child under the ceiling.
CappedRead read_capped(const std::string& path) {
  CappedRead out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  const pid_t child = fork();
  if (child < 0) return out;
  if (child == 0) {
    close(fds[0]);
    const rlimit cap{kAddressSpace, kAddressSpace};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(5);
    SpreadsheetOpen got = open_spreadsheet_for_import(path);
    const std::size_t sheets = got.sheets.size();
    if (got.ok()) {
      // Then what the program does next: the dialog's preview, and the
      // characters its font needs.
      std::string first = got.sheets.front().text;
      const ImportPreview preview =
          make_import_preview("x", std::move(first), std::move(got.sheets));
      if (import_preview_chars(preview).empty() && preview.entries.empty()) _exit(6);
    }
    const std::string report =
        (got.ok() ? "read " + std::to_string(sheets) : "notice ") + "\n" + got.notice;
    if (write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size()))
      _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  close(fds[0]);
  waitpid(child, &out.status, 0);
  out.exited = WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0;
  if (out.exited) {
    out.read = report.starts_with("read ");
    if (out.read) out.sheets = std::stoul(report.substr(5));
    out.notice = report.substr(report.find('\n') + 1);
  }
  return out;
}

// One sheet of 16 columns whose single row repeats until the sheet holds
// kMaxCellsPerWorkbook cells: about 500 bytes of package (the mimetype and a
// deflated content.xml).
std::string repeated_rows_ods() {
  using namespace kv::testing;
  const std::string rows = std::to_string(kMaxCellsPerWorkbook / 16);
  const std::string content =
      "<?xml version=\"1.0\"?><office:document-content"
      " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
      "<office:body><office:spreadsheet><table:table table:name=\"S\">"
      "<table:table-row table:number-rows-repeated=\"" +
      rows +
      "\"><table:table-cell table:number-columns-repeated=\"16\""
      " office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                   {"content.xml", content, true}});
}

// One sheet of kMaxCellsPerWorkbook cells of one digit each, written out cell
// by cell (256 to a row), deflated piece by piece.
std::string tiny_cells_xlsx() {
  using namespace kv::testing;
  std::string rows;
  for (int r = 0; r < 16; ++r) {
    rows += "<row>";
    for (int c = 0; c < 16; ++c) rows += "<c><v>1</v></c>";
    rows += "</row>";
  }
  const std::string end = "</worksheet>";
  std::string head = xlsx_sheet_xml("<sheetData>");
  head.resize(head.size() - end.size());
  std::vector<ZipEntry> entries = xlsx_entries(one_sheet_parts("<sheetData/>"));
  for (ZipEntry& e : entries) {
    if (e.name.starts_with("xl/worksheets/")) {
      const std::string name = e.name;
      e = bomb_entry(name, head, rows, kMaxCellsPerWorkbook / 256, "</sheetData>" + end);
    }
  }
  return make_zip(entries);
}

class ReadUnderMemoryCeiling : public ::testing::Test {
 protected:
  void SetUp() override {
    if (KV_SANITIZED)
      GTEST_SKIP() << "a sanitizer's shadow memory cannot live under an address-space cap";
  }
  test_support::TempDir dir{"kv-import-cap-"};
};

TEST_F(ReadUnderMemoryCeiling, HostileWorkbooksAreReadOrRefusedAndNeverAbort) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"rows.ods", repeated_rows_ods()}, {"cells.xlsx", tiny_cells_xlsx()}};
  EXPECT_LT(cases[0].bytes.size(), 600u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    test_support::write_bytes(path, c.bytes);
    const CappedRead got = read_capped(path);
    ASSERT_TRUE(got.exited) << "the read did not end normally, status " << got.status;
    EXPECT_TRUE(got.read ? got.sheets > 0 : !got.notice.empty());
    std::printf("%s (%zu bytes): %s\n", c.name, c.bytes.size(),
                got.read ? ("read, " + std::to_string(got.sheets) + " sheet(s)").c_str()
                         : got.notice.c_str());
  }
}

// With the cell limit low enough, a workbook at the limit fits under the
// ceiling: it is read, or refused by a limit of the readers, but the read never
// runs out of memory (which the import reports as a damaged file).
TEST_F(ReadUnderMemoryCeiling, WorkbooksAtTheCellLimitFitUnderTheCeiling) {
  for (const auto& [name, bytes] :
       {std::pair{"rows.ods", repeated_rows_ods()}, std::pair{"cells.xlsx", tiny_cells_xlsx()}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    test_support::write_bytes(path, bytes);
    const CappedRead got = read_capped(path);
    ASSERT_TRUE(got.exited) << "the read did not end normally, status " << got.status;
    EXPECT_TRUE(got.read) << got.notice;
    EXPECT_EQ(got.notice.find("內容已損壞"), std::string::npos) << got.notice;
  }
}

// Whatever the shape, a workbook is read or refused for the limit it met,
// truly named, and never runs out of memory under the ceiling. Four sheets of
// the long shared string show 240 MB of text and are read; sixty-four would
// show 3.8 GB.
TEST_F(ReadUnderMemoryCeiling, EveryShapeIsReadOrRefusedForTheLimitItMeets) {
  using namespace kv::testing;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t sheets;  // read into this many sheets, or
    const char* notice;  // refused with this notice
  } cases[] = {
      {"shared4.xlsx", shared_string_xlsx(4), 4, ""},
      {"shared64.xlsx", shared_string_xlsx(64), 0,
       "「shared64.xlsx」超出匯入的上限：儲存格的文字合計超過 256 MB"},
      {"shared4.xlsb", shared_string_xlsb(4), 4, ""},
      {"shared64.xlsb", shared_string_xlsb(64), 0,
       "「shared64.xlsb」超出匯入的上限：儲存格的文字合計超過 256 MB"},
      // 255.6 MB of import text, nearly all TABs: 260 million empty cells,
      // were the preview to cut them all at once.
      {"far4.xlsx", far_apart_cells_xlsx(4), 4, ""},
      {"far16.xlsx", far_apart_cells_xlsx(16), 0,
       "「far16.xlsx」超出匯入的上限：各工作表的內容合計超過 256 MB"},
      // Its strings once took units of the cell budget, and it was refused.
      {"strings.xlsx", many_strings_xlsx(120'000, 7, 3), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 30u << 20) << "within the workbook file limit";
    const std::string path = dir.file(c.name);
    test_support::write_bytes(path, c.bytes);
    const CappedRead got = read_capped(path);
    ASSERT_TRUE(got.exited) << "the read did not end normally, status " << got.status;
    EXPECT_EQ(got.notice, c.notice);
    EXPECT_EQ(got.sheets, c.sheets);
    std::printf("%s (%zu bytes): %s\n", c.name, c.bytes.size(),
                got.read ? ("read, " + std::to_string(got.sheets) + " sheet(s)").c_str()
                         : got.notice.c_str());
  }
}

}  // namespace
}  // namespace kv
