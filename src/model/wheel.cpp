/*
 * Computes wheel geometry from entry weights: cell spans as each cell's share of the total weight
 * times 2π, the cell under the top pointer for a rotation, and rotations that stop inside a chosen
 * cell. pointer_cell and wheel_rest_in_cell rebuild the spans on each call and use the
 * single-precision constants, so they agree with the painted edges. wheel_landing_at picks the
 * stopping angle in double precision, and wheel_landing feeds it a random fraction.
 */
#include "model/wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/random.h"

namespace kv {

std::vector<WheelCellSpan> wheel_cell_spans(const std::vector<Entry>& cells) {
  std::uint64_t sum = 0;
  for (const Entry& c : cells) sum += c.weight;
  // Weights are summed in 64 bits; weights {1, 3} give spans of about [0, π/2) and [π/2, 2π). A
  // zero total divides by 1, so every span is then [0, 0).
  const double total = std::max(1.0, static_cast<double>(sum));

  std::vector<WheelCellSpan> spans;
  spans.reserve(cells.size());
  std::uint64_t before = 0;
  for (const Entry& c : cells) {
    const std::uint64_t after = before + c.weight;
    spans.push_back({static_cast<float>(static_cast<double>(before) / total * kTwoPiSingle),
                     static_cast<float>(static_cast<double>(after) / total * kTwoPiSingle)});
    before = after;
  }
  return spans;
}

std::size_t pointer_cell(const std::vector<Entry>& cells, double rotation) {
  if (cells.empty()) return 0;
  // The wheel angle under the pointer at the top (-π/2) once the rotation is undone. fmod keeps
  // the dividend's sign, so a negative result is lifted into [0, 2π).
  double a = std::fmod(-kHalfPiSingle - rotation, kTwoPiSingle);
  if (a < 0) a += kTwoPiSingle;
  const float at = static_cast<float>(a);
  const auto spans = wheel_cell_spans(cells);
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i].start <= at && at < spans[i].end) return i;
  // Reached when the angle lies at or past the last end, which float rounding can leave just below
  // 2π, or when every span is empty.
  return cells.size() - 1;
}

double wheel_rest_rotation(double to_angle) {
  double r = std::fmod(to_angle, kTwoPi);
  if (r < 0) r += kTwoPi;
  return r;
}

double wheel_rest_in_cell(const std::vector<Entry>& cells, std::size_t cell, double to_angle) {
  const double rest = wheel_rest_rotation(to_angle);
  if (cell >= cells.size() || pointer_cell(cells, rest) == cell) return rest;
  const WheelCellSpan span = wheel_cell_spans(cells)[cell];
  // The pointer's angle as the pointer rule computes it, before it is rounded.
  double a = std::fmod(-kHalfPiSingle - rest, kTwoPiSingle);
  if (a < 0) a += kTwoPiSingle;
  const double middle = (static_cast<double>(span.start) + static_cast<double>(span.end)) / 2.0;
  // Turning the wheel back by (middle - a) brings the cell's middle under the pointer; the move is
  // kept only if the pointer rule then agrees.
  const double moved = wheel_rest_rotation(rest - (middle - a));
  return pointer_cell(cells, moved) == cell ? moved : rest;
}

double wheel_turns(double duration) { return std::max(3.0, std::round(1.15 * duration)); }

WheelLanding wheel_landing_at(const std::vector<Entry>& cells, std::size_t winner_cell,
                              double rotation, double duration, float u) {
  WheelCellSpan cell;
  if (winner_cell < cells.size()) cell = wheel_cell_spans(cells)[winner_cell];
  const float width = cell.end - cell.start;
  // u = 0 lands 8 % into the cell and u = 1 lands 92 % in; an out-of-range cell uses the empty
  // span and lands at 0.
  const double x = (0.08 + 0.84 * static_cast<double>(u)) * static_cast<double>(width) +
                   static_cast<double>(cell.start);

  double a = std::fmod(-kHalfPi - x - rotation, kTwoPi);
  if (a < 0) a += kTwoPi;
  // a is the extra turn in [0, 2π) that brings point x under the pointer; the whole turns are
  // added on top, so to_angle is never below rotation.
  return {rotation, rotation + a + wheel_turns(duration) * kTwoPi};
}

WheelLanding wheel_landing(const std::vector<Entry>& cells, std::size_t winner_cell,
                           double rotation, double duration) {
  return wheel_landing_at(cells, winner_cell, rotation, duration, random_fraction());
}

}  // namespace kv
