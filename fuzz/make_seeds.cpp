// Writes the seed inputs that the test builders make, one folder per fuzz
// target, into the folder named on the command line. The replay tests and
// scripts/fuzz.sh start from these, the sample files in tests/data and the
// regression inputs under fuzz/regressions.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/model.h"
#include "reader_samples.h"

namespace {

namespace fs = std::filesystem;
using namespace kv::testing;

// Set by main before any seed is written; put builds every path from it.
fs::path g_root;

// Creates the target's folder if it is missing, then writes the bytes exactly, so a file of the
// same name from an earlier run is overwritten.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path dir = g_root / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void workbook_seeds() {
  using namespace kv::testing::ods;
  // The busy package is written once with the flag and once without, and the flagged one also
  // seeds the zip target.
  const std::string ods_busy = ods_package(busy_content(), true);
  put("ods", "busy.ods", ods_busy);
  put("ods", "busy_stored.ods", ods_package(busy_content()));
  // One row repeated 1000 times and a cell repeated over 50 columns, so the reader's handling of
  // repeat counts is exercised.
  put("ods", "repeats.ods",
      ods_with_rows(row(text_cell("甲"), " table:number-rows-repeated=\"1000\"") +
                    row("<table:table-cell table:number-columns-repeated=\"50\" "
                        "office:value-type=\"float\" office:value=\"7\"/>")));

  // The same parts are written first as they come and then again with deflate switched on.
  XlsxParts x = xlsx_sample_parts();
  put("xlsx", "sample_stored.xlsx", make_xlsx(x));
  x.deflate = true;
  put("xlsx", "sample.xlsx", make_xlsx(x));
  // An empty first sheet, a hidden second sheet holding the sample rows, and a date1904 workbook
  // flag.
  XlsxParts two = one_sheet_parts("<sheetData/>");
  two.sheets.push_back({"隱藏", "<sheetData>" + kXlsxSampleRows + "</sheetData>", "hidden"});
  two.workbook_pr = "<workbookPr date1904=\"1\"/>";
  put("xlsx", "two_sheets.xlsx", make_xlsx(two));

  put("xlsb", "sample.xlsb", make_xlsb(xlsb_sample_parts()));

  // The same xls bytes seed both the xls target and the cfb target, because the compound file is
  // the container an xls workbook sits in.
  put("xls", "small.xls", xls_samples::small_valid_file());
  put("xls", "mini.xls", xls_samples::small_mini_file());
  put("cfb", "small.xls", xls_samples::small_valid_file());
  put("cfb", "mini.xls", xls_samples::small_mini_file());

  put("zip", "sample.zip", zip_sample());
  put("zip", "ods.zip", ods_busy);
  put("zip", "zip64.zip",
      make_zip({{"a", "first member", true}, {"b/c.xml", "<c/>", false}}, /*zip64=*/true));
}

void text_seeds() {
  // Mixes LF and CRLF line ends, includes an empty line, and has a name padded with spaces.
  put("text", "lines.txt", "王小明\n李四\r\n\n  張三  \n");
  put("text", "split.txt", "甲，乙  丙/丁、戊;己|庚");
  // Covers a quoted comma, doubled quotes, a newline inside a quoted field and a row of empty
  // cells.
  put("text", "table.csv",
      "編號,姓名,部門\n1,\"王, 小明\",業務\n2,\"李\"\"四\"\"\",\"多\n行\"\n,,\n");
  put("text", "table.tsv", "Name\tNo\n王小明\t1\n李四\t2\n王小明\t3\n");
  put("text", "bom.txt",
      "\xEF\xBB\xBF"
      "Alice\nBob\n");
  // The length is given explicitly because the literal holds zero bytes, and a std::string built
  // from a plain char pointer would stop at the first one; the byte count is 2 + 2 + 2 + 2 + 4 =
  // 12.
  put("text", "utf16le.txt",
      std::string("\xFF\xFE"
                  "a\0b\0\n\0\x3D\xD8\x00\xDE",
                  12));
  put("text", "utf16be.txt", std::string("\xFE\xFF\0a\xD8\x3D", 6));
  put("text", "big5.txt", "\xA4\xFD\xA4\x70\xA9\xFA\n\xA7\xF5\xA5\x7C\n");
  // Three bytes with a zero byte in the middle, kept by the explicit length.
  put("text", "zero.txt", std::string("a\0b", 3));
}

void data_file_seeds() {
  kv::SaveData d = kv::default_save_data();
  put("data_file", "default.dat", kv::serialize_data(d));

  // Tabs and a literal backslash-n inside fields exercise the writer's escaping.
  d.lists[0].name = "店慶\t抽獎";
  d.lists[0].text = "a\\nb\n王小明*3\n李四";
  d.lists[0].prizes = {{"頭獎", "機車\t一台", 1, 2}, {"二獎", "", 2, 9999}};
  d.lists[0].cursor = 1;
  d.lists[0].mode = kv::ListMode::Machine;
  d.records.push_back({"2024-01-01 10:00:00", d.lists[0].id, false, true, "店慶\t抽獎", "頭獎",
                       "王小明", 1, "禮\t券"});
  d.records.push_back({"2024-01-01 10:00:01", 99, true, false, "舊", "", "李四", 0, ""});
  // Every setting is moved off its default, so the busy file carries settings values as well as
  // lists and records.
  d.volume = 0.25f;
  d.spin_seconds = 12.5f;
  d.muted = true;
  d.big_text = true;
  d.current = 1;
  put("data_file", "busy.dat", kv::serialize_data(d));

  // An old file: a list line of 9 fields, a record line of 8, two marks in front.
  put("data_file", "old.dat",
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "VOZAZAZ\t1\nS\t0.7\t0\t6\t0\t7\n"
      "L\t3\t舊\t1\t0\t1\t9\t1\t2\t頭獎\\t獎品\\n三獎*5\t甲\\n乙\n"
      "R\t2020-01-01 00:00:00\t3\t0\t1\t舊\t頭獎\t甲\n"
      "R\t2020-01-01 00:00:00\t3\t0\t1\t舊\t頭獎\t甲\tx\n"
      "END\n");
  // Holds only a header line and END.
  put("data_file", "invalid.dat", "VOZAZAZ\t2\nEND\n");
}

}  // namespace

// Expects exactly one argument, the folder the seeds go into, and exits with 2 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  workbook_seeds();
  text_seeds();
  data_file_seeds();
  return 0;
}
