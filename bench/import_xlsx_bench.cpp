// Reading a 100,000-row by 5-column workbook into cells, as xlsx and as xlsb.
// Targets: xlsx under 1 s, xlsb under 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/ooxml_builder.h"
#include "import/workbook.h"

namespace {

using namespace kv::testing;

constexpr int kRows = 100'000;

const std::string& xlsx_bytes() {
  static const std::string bytes = [] {
    std::string rows, sst;
    rows.reserve(std::size_t{kRows} * 200);
    for (int r = 0; r < kRows; ++r) {
      const std::string n = std::to_string(r + 1);
      rows += "<row r=\"" + n + "\" spans=\"1:5\">";
      rows += "<c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r) + "</v></c>";
      rows += "<c r=\"B" + n + "\"><v>" + std::to_string(r * 7) + "</v></c>";
      rows += "<c r=\"C" + n + "\"><v>" + std::to_string(r) + ".25</v></c>";
      rows += "<c r=\"D" + n + "\" s=\"1\"><v>" + std::to_string(45000 + r % 1000) + "</v></c>";
      rows += "<c r=\"E" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
      rows += "</row>";
      sst += "<si><t>參加者 " + n + "</t></si>";
    }
    return make_xlsx_rows(rows, sst,
                          R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>)");
  }();
  return bytes;
}

const std::string& xlsb_bytes() {
  static const std::string bytes = [] {
    XlsbParts p;
    p.xf_formats = {0, 14};
    Biff12 rows;
    for (int r = 0; r < kRows; ++r) {
      p.shared_strings.push_back("參加者 " + std::to_string(r + 1));
      rows.rec(xlsb::RowHdr, row_header(static_cast<std::uint32_t>(r)))
          .rec(xlsb::CellIsst, cell(0) + le32(static_cast<std::uint32_t>(r)))
          .rec(xlsb::CellRk, cell(1) + le32((static_cast<std::uint32_t>(r * 7) << 2) | 2))
          .rec(xlsb::CellReal, cell(2) + f64(r + 0.25))
          .rec(xlsb::CellRk,
               cell(3, 1) + le32((static_cast<std::uint32_t>(45000 + r % 1000) << 2) | 2))
          .rec(xlsb::CellBool, cell(4) + std::string(1, static_cast<char>(r % 2)));
    }
    p.sheets.push_back({"名單", rows.bytes()});
    return make_xlsb(p);
  }();
  return bytes;
}

void BM_ReadXlsx(benchmark::State& state) {
  const std::string& bytes = xlsx_bytes();
  for (auto _ : state) {
    auto book = kv::read_xlsx_workbook(bytes);
    if (!book || book->sheets[0].cells.size() != std::size_t{kRows} * 5)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(book);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);

void BM_ReadXlsb(benchmark::State& state) {
  const std::string& bytes = xlsb_bytes();
  for (auto _ : state) {
    auto book = kv::read_xlsb_workbook(bytes);
    if (!book || book->sheets[0].cells.size() != std::size_t{kRows} * 5)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(book);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadXlsb)->Unit(benchmark::kMillisecond);

}  // namespace
