// Refreshing the ball machine after a draw on a large list: the pot is rebuilt
// and the balls are made to match it, then settle for one simulated second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "machine/machine.h"

namespace {

void BM_ReloadAfterOneWinnerLeft(benchmark::State& state) {
  std::vector<kv::Entry> pot;
  for (int i = 0; i < 50000; ++i) pot.push_back({std::to_string(i + 1), 1});
  kv::BallMachine machine;
  kv::load_machine_balls(machine, pot);
  for (auto _ : state) {
    state.PauseTiming();
    kv::BallMachine m = machine;
    const std::string gone = m.balls[7].name;
    std::vector<kv::Entry> left;
    for (const auto& e : pot)
      if (e.name != gone) left.push_back(e);
    state.ResumeTiming();
    kv::load_machine_balls(m, left);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ReloadAfterOneWinnerLeft)->Unit(benchmark::kMillisecond);

void BM_MixingStep(benchmark::State& state) {
  std::vector<kv::Entry> pot;
  for (int i = 0; i < 45; ++i) pot.push_back({std::to_string(i), 1});
  kv::BallMachine machine;
  kv::load_machine_balls(machine, pot);
  for (auto _ : state) kv::step_machine(machine, 1.0f / 120.0f, true);
}
BENCHMARK(BM_MixingStep);

}  // namespace
