// The wheel's cells: the pot itself up to 120 entries, otherwise 120 entries
// spread evenly over it (always including the winner of the draw being shown).
#pragma once

#include <cstddef>
#include <vector>

#include "model/model.h"

namespace kv {

inline constexpr std::size_t kMaxWheelCells = 120;

// The cells for `entries`. With `has_winner`, `winner` indexes `entries` and a
// sample of a large pot is made to hold a copy of that entry; an index past the
// end is ignored.
std::vector<Entry> sample_wheel_cells(const std::vector<Entry>& entries, bool has_winner,
                                      std::size_t winner);

// The cells of one wheel draw and the cell the pointer must stop in.
struct WheelDrawCells {
  std::vector<Entry> cells;
  std::size_t winner_cell = 0;
};

// For a pot of at most 120 entries the pot itself, the winner's cell being its
// own index; otherwise a sample holding the winner, whose cell is the first
// with the winner's name and weight (cell 0 should none have them).
WheelDrawCells wheel_cells_for_draw(const std::vector<Entry>& pot, std::size_t winner);

}  // namespace kv
