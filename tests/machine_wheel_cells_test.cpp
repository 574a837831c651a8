/*
 * Tests how sample_wheel_cells and wheel_cells_for_draw choose the entries a wheel shows as cells.
 * A pot of up to 120 entries is shown whole and in order. A larger pot becomes 120 cells, evenly
 * spaced in list order from a starting offset and wrapping round the end. When a winner index is
 * given, that entry appears exactly once, and wheel_cells_for_draw also reports which cell holds
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/wheel_cells.h"

namespace kv {
namespace {

std::vector<Entry> numbered(std::size_t n) {
  std::vector<Entry> pot;
  for (std::size_t i = 0; i < n; ++i) pot.push_back({std::to_string(i), 1});
  return pot;
}

// Names may repeat, so an entry is told apart by name and weight together.
bool same(const Entry& a, const Entry& b) { return a.name == b.name && a.weight == b.weight; }

TEST(WheelCells, SmallPotIsShownWhole) {
  for (std::size_t n : {0u, 1u, 7u, 120u}) {
    SCOPED_TRACE(n);
    const auto pot = numbered(n);
    const auto cells = sample_wheel_cells(pot, true, 0);
    ASSERT_EQ(cells.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(same(cells[i], pot[i]));
  }
}

TEST(WheelCells, LargePotIsSampledEvenlyInListOrder) {
  for (std::size_t n : {121u, 1000u, 5000u, 50000u}) {
    SCOPED_TRACE(n);
    const auto pot = numbered(n);
    const auto cells = sample_wheel_cells(pot, false, 0);
    ASSERT_EQ(cells.size(), 120u);
    const std::size_t offset = std::stoul(cells[0].name);
    for (std::size_t i = 0; i < 120; ++i)
      EXPECT_EQ(cells[i].name, std::to_string((offset + i * n / 120) % n)) << "cell " << i;
  }
}

TEST(WheelCells, LargePotSampleAlwaysHoldsTheWinner) {
  const auto pot = numbered(5000);
  for (std::size_t w : {0u, 1u, 2500u, 4999u}) {
    SCOPED_TRACE(w);
    // Fifty rounds per winner, since the sample may differ between calls; the winner must be
    // present once in each.
    for (int round = 0; round < 50; ++round) {
      const auto cells = sample_wheel_cells(pot, true, w);
      ASSERT_EQ(cells.size(), 120u);
      int found = 0;
      for (const auto& c : cells) found += same(c, pot[w]);
      ASSERT_EQ(found, 1);
    }
  }
}

TEST(WheelCells, DrawCellsPointAtTheWinnerByNameAndWeight) {
  // Every entry has the winner's name; only the weight tells the winner apart.
  std::vector<Entry> pot(3000, Entry{"同名", 1});
  // Weight 5 makes entry 1234 the only one of its kind.
  pot[1234].weight = 5;
  for (int round = 0; round < 20; ++round) {
    const auto d = wheel_cells_for_draw(pot, 1234);
    ASSERT_EQ(d.cells.size(), 120u);
    EXPECT_TRUE(same(d.cells.at(d.winner_cell), pot[1234]));
  }

  const auto small = numbered(30);
  const auto d = wheel_cells_for_draw(small, 17);
  EXPECT_EQ(d.cells.size(), 30u);
  // Below the cap, cells match the pot one to one, so the winner's cell is its pot index.
  EXPECT_EQ(d.winner_cell, 17u);
}

TEST(WheelCells, WinnerPastTheEndIsIgnored) {
  const auto pot = numbered(500);
  // Index 500 lies past a 500-entry pot; the sample still has 120 cells, and a small pot then
  // points at cell 0.
  EXPECT_EQ(sample_wheel_cells(pot, true, 500).size(), 120u);
  EXPECT_EQ(wheel_cells_for_draw(pot, 9999).cells.size(), 120u);
  EXPECT_EQ(wheel_cells_for_draw(numbered(3), 9).winner_cell, 0u);
}

}  // namespace
}  // namespace kv
