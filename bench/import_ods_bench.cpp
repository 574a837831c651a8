// Reading a large OpenDocument spreadsheet: 100,000 rows of five columns (a
// name, a number, a decimal, a date and a boolean), deflated as an office
// suite saves it, then the trailing empty repeats such files end with.
// Target: under 1.5 s per read.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/zip_writer.h"
#include "import/workbook.h"

namespace {

std::string make_large_ods(int rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<office:document-content"
      " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
      " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
      " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
      "<office:body><office:spreadsheet><table:table table:name=\"名單\">"
      "<table:table-column table:number-columns-repeated=\"5\"/>";
  xml.reserve(static_cast<std::size_t>(rows) * 700);
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    xml += "<table:table-row table:style-name=\"ro1\">";
    xml +=
        "<table:table-cell office:value-type=\"string\" "
        "calcext:value-type=\"string\"><text:p>參加者 ";
    xml += n;
    xml += "</text:p></table:table-cell>";
    xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
           "\" calcext:value-type=\"float\"><text:p>" + n + "</text:p></table:table-cell>";
    xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
           ".25\" calcext:value-type=\"float\"><text:p>" + n + ".25</text:p></table:table-cell>";
    xml +=
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
        "office:date-value=\"2024-01-15\" calcext:value-type=\"date\"><text:p>2024-01-15</text:p>"
        "</table:table-cell>";
    xml += (r % 2) != 0
               ? "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\" "
                 "calcext:value-type=\"boolean\"><text:p>TRUE</text:p></table:table-cell>"
               : "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\" "
                 "calcext:value-type=\"boolean\"><text:p>FALSE</text:p></table:table-cell>";
    xml += "<table:table-cell table:number-columns-repeated=\"16379\"/></table:table-row>";
  }
  xml +=
      "<table:table-row table:number-rows-repeated=\"948476\">"
      "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  return kv::testing::make_zip({
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
      {"content.xml", xml, true},
  });
}

void BM_ReadOds100kRows(benchmark::State& state) {
  const std::string bytes = make_large_ods(100'000);
  for (auto _ : state) {
    kv::Result<kv::Workbook> book = kv::read_ods_workbook(bytes);
    if (!book.ok() || book->sheets.size() != 1 || book->sheets[0].cells.size() != 500'000) {
      state.SkipWithError("the generated workbook did not read back");
      break;
    }
    benchmark::DoNotOptimize(book);
  }
  state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB package");
}
BENCHMARK(BM_ReadOds100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
