// An 8 MiB CSV, the largest text file an import accepts: cutting it into a
// table and finding its header cell. Together they must stay under 0.3 s.
// Also the whole preview as the import dialog opens it.
#include <benchmark/benchmark.h>

#include <string>

#include "import/import_preview.h"
#include "import/table.h"

namespace {

std::string make_csv() {
  constexpr std::size_t kBytes = 8u << 20;
  std::string s = "編號,姓名,部門,備註\n";
  for (std::size_t i = 0; s.size() < kBytes; ++i) {
    s += std::to_string(i);
    s += ",王小明";
    s += std::to_string(i % 977);
    s += i % 5 == 0 ? ",\"業務, 北區\"," : ",會計,";
    s += i % 7 == 0 ? "\"說 \"\"好\"\"\"\n" : "\n";
  }
  s.resize(kBytes);
  return s;
}

const std::string& csv() {
  static const std::string text = make_csv();
  return text;
}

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
