/*
 * Chooses the entries a wheel shows. A pot of at most kMaxWheelCells entries is shown whole. A
 * larger pot is sampled at evenly spaced positions from a random offset, and the draw's winner is
 * written over a random cell if the sample missed it. wheel_cells_for_draw then finds the cell the
 * pointer stops in by matching name and weight.
 */
#include "machine/wheel_cells.h"

#include <algorithm>
#include <cstdint>

#include "model/random.h"

namespace kv {

namespace {
bool same_entry(const Entry& a, const Entry& b) { return a.weight == b.weight && a.name == b.name; }
}  // namespace

std::vector<Entry> sample_wheel_cells(const std::vector<Entry>& entries, bool has_winner,
                                      std::size_t winner) {
  const std::size_t n = entries.size();
  if (n <= kMaxWheelCells) return entries;

  std::vector<Entry> cells;
  cells.reserve(kMaxWheelCells);
  const std::uint64_t offset = random_below(n);
  for (std::size_t i = 0; i < kMaxWheelCells; ++i) {
    // Computed in 64 bits as floor(i * n / 120); for n = 300 the steps run 0, 2, 5, 7, 10 and so
    // on.
    const std::uint64_t step = static_cast<std::uint64_t>(i) * n / kMaxWheelCells;
    cells.push_back(entries[static_cast<std::size_t>((offset + step) % n)]);
  }

  if (has_winner && winner < n) {
    const Entry& w = entries[winner];
    const bool shown =
        std::any_of(cells.begin(), cells.end(), [&](const Entry& c) { return same_entry(c, w); });
    if (!shown) cells[static_cast<std::size_t>(random_below(kMaxWheelCells))] = w;
  }
  return cells;
}

WheelDrawCells wheel_cells_for_draw(const std::vector<Entry>& pot, std::size_t winner) {
  WheelDrawCells out;
  if (pot.size() <= kMaxWheelCells) {
    out.cells = pot;
    out.winner_cell = winner < pot.size() ? winner : 0;
    return out;
  }
  out.cells = sample_wheel_cells(pot, true, winner);
  if (winner < pot.size()) {
    const Entry& w = pot[winner];
    auto it = std::find_if(out.cells.begin(), out.cells.end(),
                           [&](const Entry& c) { return same_entry(c, w); });
    if (it != out.cells.end()) out.winner_cell = static_cast<std::size_t>(it - out.cells.begin());
  }
  return out;
}

}  // namespace kv
