/*
 * Checks the wheel's geometry against itself. wheel_cell_spans splits a full turn among the cells
 * in proportion to their weights, and pointer_cell reads back which cell stands under the pointer
 * for a given rotation. A landing computed for a chosen winner must end inside that winner's cell
 * and must also come to rest there. A rotation relates to a cell angle as rotation = -π/2 - angle
 * plus whole turns, and the tests undo that with fmod. Landings are tried over many cell counts,
 * weights, durations and random draws, and for one very narrow cell among wide ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/random.h"
#include "model/wheel.h"

namespace kv {
namespace {

// Builds n cells, each named by its index and weighted by weight(i).
std::vector<Entry> cells_of(std::size_t n, std::uint32_t (*weight)(std::size_t)) {
  std::vector<Entry> cells;
  for (std::size_t i = 0; i < n; ++i) cells.push_back({std::to_string(i), weight(i)});
  return cells;
}

// Weights 1, 2, 3, 4 repeating, so neighbouring cells differ in width.
std::uint32_t cycling(std::size_t i) { return static_cast<std::uint32_t>(i % 4 + 1); }
std::uint32_t random_small(std::size_t) {
  return static_cast<std::uint32_t>(random_below(100) + 1);
}
std::uint32_t one(std::size_t) { return 1; }

TEST(Wheel, CellsFillTheCircleInProportion) {
  const auto spans = wheel_cell_spans({{"a", 1}, {"b", 3}});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start, 0.0f);
  EXPECT_EQ(spans[0].end, spans[1].start);
  // Weights 1 and 3 give the first cell a quarter of the circle.
  EXPECT_FLOAT_EQ(spans[0].end, static_cast<float>(kTwoPiSingle / 4));
  // Exact equality: the last span must end on the full turn itself, with no rounding gap.
  EXPECT_EQ(spans[1].end, static_cast<float>(kTwoPiSingle));
  EXPECT_TRUE(wheel_cell_spans({}).empty());
  EXPECT_EQ(pointer_cell({}, 1.0), 0u);
}

TEST(Wheel, PointerCellOfAWheelTurnedToAPoint) {
  for (std::size_t n : {1u, 2u, 3u, 12u, 60u, 120u}) {
    const auto cells = cells_of(n, cycling);
    const auto spans = wheel_cell_spans(cells);
    for (std::size_t i = 0; i < n; ++i) {
      for (double f : {0.08, 0.5, 0.92}) {
        const double x = spans[i].start + f * (spans[i].end - spans[i].start);
        // Rotating by -π/2 - x puts angle x under the pointer. The 14 extra turns check that
        // pointer_cell reduces large rotations.
        ASSERT_EQ(pointer_cell(cells, -kHalfPi - x + 14 * kTwoPi), i)
            << n << " cells, cell " << i << " at " << f;
      }
    }
  }
}

TEST(Wheel, LandingStopsThePointerInsideTheWinnersCell) {
  // u at zero, at one half, and at the value fraction_from_bits gives with all 64 bits set. Each
  // round also adds one random u.
  const float fractions[] = {0.0f, 0.5f, fraction_from_bits(~std::uint64_t{0})};
  for (auto weight : {cycling, random_small, one}) {
    for (std::size_t n = 1; n <= 120; ++n) {
      const auto cells = cells_of(n, weight);
      const auto spans = wheel_cell_spans(cells);
      for (int round = 0; round < 4; ++round) {
        const std::size_t winner = random_below(n);
        const double rotation = random_fraction() * kTwoPi;
        // Durations from 0.024 to just over 20, the range that TurnsGrowWithTheShow also covers.
        const double duration = 0.024 + random_fraction() * 20.0;
        for (float u : {fractions[0], fractions[1], fractions[2], random_fraction()}) {
          const WheelLanding l = wheel_landing_at(cells, winner, rotation, duration, u);
          SCOPED_TRACE(::testing::Message() << n << " cells, winner " << winner << ", u " << u);
          EXPECT_EQ(l.from_angle, rotation);
          // Where the show ends, and where the wheel is left standing afterwards.
          ASSERT_EQ(pointer_cell(cells, l.to_angle), winner);
          ASSERT_EQ(pointer_cell(cells, wheel_rest_rotation(l.to_angle)), winner);

          // 8 % to 92 % of the way across the cell.
          double at = std::fmod(-kHalfPi - l.to_angle, kTwoPi);
          if (at < 0) at += kTwoPi;
          const double across =
              (at - spans[winner].start) / (spans[winner].end - spans[winner].start);
          EXPECT_GE(across, 0.08 - 1e-4);
          EXPECT_LE(across, 0.92 + 1e-4);

          // Whole turns first, then less than one more.
          const double extra = l.to_angle - l.from_angle - wheel_turns(duration) * kTwoPi;
          EXPECT_GE(extra, 0.0);
          EXPECT_LT(extra, kTwoPi);
        }
      }
    }
  }
}

// One entry of weight 1 among 119 of weight 9,999: its cell spans about a dozen
// single-precision steps, and where the show leaves the wheel must still stand
// that cell under the pointer, however the landing's arithmetic rounds.
TEST(Wheel, RestStandsTheWinnersNarrowCellUnderThePointer) {
  // The narrow cell sits first, second, in the middle, second to last and last.
  for (std::size_t narrow : {0u, 1u, 60u, 118u, 119u}) {
    std::vector<Entry> cells;
    for (std::size_t i = 0; i < 120; ++i)
      cells.push_back({std::to_string(i), i == narrow ? 1u : 9999u});
    const auto spans = wheel_cell_spans(cells);
    int moved = 0;
    // 401 values of u from 0 to 1 inclusive, each 1/400 apart.
    for (int k = 0; k <= 400; ++k) {
      const float u = static_cast<float>(k) / 400.0f;
      for (double rotation : {0.0, 1.0, 3.5, 6.2}) {
        const WheelLanding l = wheel_landing_at(cells, narrow, rotation, 6.0, u);
        const double rest = wheel_rest_in_cell(cells, narrow, l.to_angle);
        SCOPED_TRACE(::testing::Message()
                     << "cell " << narrow << ", u " << u << ", from " << rotation);
        ASSERT_EQ(pointer_cell(cells, rest), narrow);
        EXPECT_GE(rest, 0.0);
        EXPECT_LT(rest, kTwoPi);
        // Moved by less than the cell's own width: the eye sees no difference.
        const double plain = wheel_rest_rotation(l.to_angle);
        const double apart = std::abs(rest - plain);
        // The distance is measured around the circle, so 0.1 and 2π - 0.1 are 0.2 apart, not
        // nearly 2π.
        EXPECT_LT(std::min(apart, kTwoPi - apart), spans[narrow].end - spans[narrow].start);
        if (rest != plain) ++moved;
      }
    }
    // How many rests differed from the plain rest is written to the test report and is not
    // asserted.
    RecordProperty("moved_" + std::to_string(narrow), moved);
  }
  // Wide cells are left where the landing put them.
  const auto cells = cells_of(12, cycling);
  const WheelLanding l = wheel_landing_at(cells, 5, 2.0, 6.0, 0.5f);
  EXPECT_EQ(wheel_rest_in_cell(cells, 5, l.to_angle), wheel_rest_rotation(l.to_angle));
  // With no cells, the plain rest rotation comes back unchanged.
  EXPECT_EQ(wheel_rest_in_cell({}, 0, l.to_angle), wheel_rest_rotation(l.to_angle));
}

TEST(Wheel, TurnsGrowWithTheShow) {
  // Each pair is a duration and the full turns it should take; even the shortest show gets three.
  const std::pair<double, double> cases[] = {{0.024, 3}, {2.7, 3},   {3.0, 3},
                                             {6.0, 7},   {20.0, 23}, {4.4, 5}};
  for (auto [duration, turns] : cases) EXPECT_EQ(wheel_turns(duration), turns) << duration;
}

TEST(Wheel, RestRotationLiesInOneTurn) {
  const std::pair<double, double> cases[] = {
      {0.5, 0.5}, {kTwoPi + 0.5, 0.5}, {-0.5, kTwoPi - 0.5}, {14 * kTwoPi, 0.0}};
  for (auto [to, rest] : cases) EXPECT_NEAR(wheel_rest_rotation(to), rest, 1e-9) << to;
}

}  // namespace
}  // namespace kv
