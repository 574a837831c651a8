// Reading a large OpenDocument spreadsheet: 100,000 rows of five columns (a
// name, a number, a decimal, a date and a boolean), deflated as an office
// suite saves it, then the trailing empty repeats such files end with.
// Target: under 0.4 s per read.
#include <benchmark/benchmark.h>

#include <string>

#include "import/workbook.h"
#include "import_bench_files.h"

namespace {

void BM_ReadOds100kRows(benchmark::State& state) {
  const std::string& bytes = kv::bench::large_ods();
  for (auto _ : state) {
    kv::Result<kv::Workbook> book = kv::read_ods_workbook(bytes);
    if (!book.ok() || book->sheets.size() != 1 || book->sheets[0].size() != 500'000) {
      state.SkipWithError("the generated workbook did not read back");
      break;
    }
    benchmark::DoNotOptimize(book);
  }
  state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB package");
}
BENCHMARK(BM_ReadOds100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
