// Reading a full-height xls: 65,536 rows of five columns (shared-string names,
// integers, decimals, dates and formula results) into a Workbook. The target
// is well under half a second.
#include <benchmark/benchmark.h>

#include <string>

#include "import/workbook.h"
#include "import_bench_files.h"

namespace {

void BM_ReadTallXls(benchmark::State& state) {
  const std::string& file = kv::bench::tall_xls();
  std::size_t cells = 0;
  for (auto _ : state) {
    auto book = kv::read_xls_workbook(file);
    if (!book.ok()) {
      state.SkipWithError(book.error().message.c_str());
      break;
    }
    cells = book->sheets.at(0).size();
    benchmark::DoNotOptimize(book);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_ReadTallXls)->Unit(benchmark::kMillisecond);

}  // namespace
