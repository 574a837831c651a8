// An 8 MiB CSV, the largest text file an import accepts: cutting it into a
// table and finding its header cell. Together they must stay under 0.3 s.
// Also the whole preview as the import dialog opens it.
#include <benchmark/benchmark.h>

#include <string>

#include "import/import_preview.h"
#include "import/table.h"
#include "import_bench_files.h"

namespace {

const std::string& csv() { return kv::bench::large_csv(); }

void BM_ParseTableText(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = kv::parse_table_text(csv());
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv().size()));
}
BENCHMARK(BM_ParseTableText)->Unit(benchmark::kMillisecond);

void BM_ParseTableAndFindHeader(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = kv::parse_table_text(csv());
    auto header = kv::find_header_cell(csv());
    benchmark::DoNotOptimize(rows.data());
    benchmark::DoNotOptimize(header);
  }
}
BENCHMARK(BM_ParseTableAndFindHeader)->Unit(benchmark::kMillisecond);

void BM_MakeImportPreview(benchmark::State& state) {
  for (auto _ : state) {
    auto p = kv::make_import_preview("big.csv", csv(), {});
    benchmark::DoNotOptimize(p.entries.data());
  }
}
BENCHMARK(BM_MakeImportPreview)->Unit(benchmark::kMillisecond);

}  // namespace
