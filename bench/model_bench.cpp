// Saving and loading a large state, and the entries of a full number range.
// Targets: serialize_data and parse_data_file of 200 lists with 20,000 records
// under 20 ms each; build_entries of a 50,000-number range under 5 ms.
#include <benchmark/benchmark.h>

#include "model/data_file.h"
#include "model/entries.h"

namespace {

kv::SaveData large_state() {
  kv::SaveData d = kv::default_save_data();
  const kv::DrawList base = d.lists[3];
  d.lists.clear();
  for (std::uint32_t i = 1; i <= 200; ++i) {
    kv::DrawList l = base;
    l.id = i;
    l.name = "名單\t" + std::to_string(i);
    d.lists.push_back(std::move(l));
  }
  for (std::uint32_t i = 0; i < 20000; ++i) {
    kv::DrawRecord r;
    r.time = "2024-05-01 12:34:56";
    r.list_id = 1 + i % 200;
    r.in_round = i % 3 != 0;
    r.list_name = "名單\t" + std::to_string(r.list_id);
    r.prize_name = "頭獎";
    r.winner = "得獎者 " + std::to_string(i);
    r.prize_id = 3;
    r.prize = "機車\\一台";
    d.records.push_back(std::move(r));
  }
  return d;
}

void BM_SerializeData(benchmark::State& state) {
  const kv::SaveData d = large_state();
  for (auto _ : state) benchmark::DoNotOptimize(kv::serialize_data(d));
}
BENCHMARK(BM_SerializeData)->Unit(benchmark::kMillisecond);

void BM_ParseDataFile(benchmark::State& state) {
  const std::string text = kv::serialize_data(large_state());
  for (auto _ : state) benchmark::DoNotOptimize(kv::parse_data_file(text));
}
BENCHMARK(BM_ParseDataFile)->Unit(benchmark::kMillisecond);

void BM_BuildEntriesRange(benchmark::State& state) {
  kv::DrawList l = kv::new_number_list(1, "號碼");
  l.range_from = 1;
  l.range_to = 50000;
  l.excluded = "4、13, 50-60 99~98 444 4444 40000-40999 12345";
  for (auto _ : state) benchmark::DoNotOptimize(kv::build_entries(l));
}
BENCHMARK(BM_BuildEntriesRange)->Unit(benchmark::kMillisecond);

}  // namespace
