// Reading a full-height xls: 65,536 rows of five columns (shared-string names,
// integers, decimals, dates and formula results) into a Workbook. The target
// is well under half a second.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/xls_writer.h"
#include "import/workbook.h"

namespace {

using namespace kv::xlswrite;

std::string make_tall_workbook() {
  constexpr unsigned kRows = 65536;
  std::vector<std::u16string> names;
  names.reserve(kRows);
  std::string body;
  body.reserve(kRows * 90);
  for (unsigned r = 0; r < kRows; ++r) {
    std::u16string name = u"參加者";
    for (char c : std::to_string(r)) name += static_cast<char16_t>(c);
    names.push_back(std::move(name));
    body += label_sst(r, 0, r);
    body += rk(r, 1, rk_int(static_cast<std::int32_t>(r)));
    body += number(r, 2, r * 0.37);
    body += rk(r, 3, rk_int(45000 + static_cast<std::int32_t>(r % 1000)), 16);
    body += (r % 2) ? boolerr(r, 4, 1, false) : formula_number(r, 4, r / 7.0);
  }
  return xls_file(xf(14) + sst(names), {{u"名單", body}});
}

void BM_ReadTallXls(benchmark::State& state) {
  const std::string file = make_tall_workbook();
  std::size_t cells = 0;
  for (auto _ : state) {
    auto book = kv::read_xls_workbook(file);
    if (!book.ok()) {
      state.SkipWithError(book.error().message.c_str());
      break;
    }
    cells = book->sheets.at(0).cells.size();
    benchmark::DoNotOptimize(book);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}
BENCHMARK(BM_ReadTallXls)->Unit(benchmark::kMillisecond);

}  // namespace
