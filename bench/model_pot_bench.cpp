// The model's part of one draw on a large list: the pot is rebuilt, then one
// winner is chosen by weight and the wheel's landing is worked out. A press
// does more than this (the refresh before it, the wheel's sample, the balls):
// the whole of it is BM_Press in app_list_bench, with the target of under
// 2 ms for 50,000 entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/entries.h"
#include "model/model.h"
#include "model/pot.h"
#include "model/wheel.h"

namespace {

// A no-repeat list of 50,000 named entries, some weighted, with 1,000 records
// of this round.
kv::SaveData large_list(bool numbers) {
  kv::SaveData d = kv::default_save_data();
  d.current = 4;
  kv::DrawList& l = d.lists[4];
  l.use_numbers = numbers;
  l.range_from = 1;
  l.range_to = 50000;
  if (!numbers) {
    std::string text;
    for (int i = 0; i < 50000; ++i) {
      text += "參加者" + std::to_string(i);
      if (i % 7 == 0) text += "*3";
      text += '\n';
    }
    l.text = std::move(text);
  }
  for (int i = 0; i < 1000; ++i) {
    kv::DrawRecord r;
    r.list_id = l.id;
    r.winner = numbers ? std::to_string(i * 37 + 1) : "參加者" + std::to_string(i * 37);
    r.prize_id = 1;
    d.records.push_back(std::move(r));
  }
  return d;
}

void draw_once(const kv::SaveData& d, const std::vector<kv::Entry>& entries) {
  const auto pot = kv::build_pot(d, entries);
  const auto winner = kv::choose_winner(pot);
  const std::vector<kv::Entry> cells(pot.begin(), pot.begin() + 120);
  const auto landing = kv::wheel_landing(cells, *winner % 120, 1.0, 6.0);
  benchmark::DoNotOptimize(landing);
}

void BM_PotAndDraw(benchmark::State& state) {
  const kv::SaveData d = large_list(false);
  const auto entries = kv::build_entries(d.lists[4]);
  for (auto _ : state) draw_once(d, entries);
}
BENCHMARK(BM_PotAndDraw)->Unit(benchmark::kMillisecond);

// The whole refresh of a number list: its entries are derived again as well.
void BM_NumberListRefreshAndDraw(benchmark::State& state) {
  const kv::SaveData d = large_list(true);
  for (auto _ : state) draw_once(d, kv::build_entries(d.lists[4]));
}
BENCHMARK(BM_NumberListRefreshAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
