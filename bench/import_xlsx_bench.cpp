// Reading a 100,000-row by 5-column workbook into cells, as xlsx and as xlsb.
// Targets: xlsx under 1 s, xlsb under 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "import/workbook.h"
#include "import_bench_files.h"

namespace {

// Times reading one generated large workbook from its xlsx bytes and from its xlsb bytes. Each
// iteration parses the whole package and checks the cell count of the first sheet. The bytes are
// fetched once, outside the timed loop.
constexpr int kRows = kv::bench::kLargeRows;

void BM_ReadXlsx(benchmark::State& state) {
  const std::string& bytes = kv::bench::large_xlsx();
  for (auto _ : state) {
    auto book = kv::read_xlsx_workbook(bytes);
    // A failed read, or a first sheet without five cells per row, marks the run skipped; 100,000
    // rows must give 500,000 cells.
    if (!book || book->sheets[0].size() != std::size_t{kRows} * 5)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(book);
  }
  // Decimal megabytes (bytes divided by 1e6), unlike the xls bench's 1 << 20 divisor.
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);

void BM_ReadXlsb(benchmark::State& state) {
  const std::string& bytes = kv::bench::large_xlsb();
  for (auto _ : state) {
    auto book = kv::read_xlsb_workbook(bytes);
    if (!book || book->sheets[0].size() != std::size_t{kRows} * 5)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(book);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadXlsb)->Unit(benchmark::kMillisecond);

}  // namespace
