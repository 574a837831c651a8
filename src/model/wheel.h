// Wheel geometry shared by the draw and the stage: where each cell lies on the
// wheel, which cell stands under the pointer at the top, and the rotation that
// stops the pointer inside the winner's cell.
#pragma once

#include <cstddef>
#include <vector>

#include "model/model.h"

namespace kv {

// The single-precision values of 2π and π/2, widened to double; the cell edges
// and the pointer position are computed with these, the way the painter sees them.
inline constexpr double kTwoPiSingle = 6.2831854820251465;
inline constexpr double kHalfPiSingle = 1.5707963705062866;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

// Cell i spans the angles [start, end) in radians, in proportion to its weight
// (the total taken as at least 1).
struct WheelCellSpan {
  float start = 0.0f;
  float end = 0.0f;
};
std::vector<WheelCellSpan> wheel_cell_spans(const std::vector<Entry>& cells);

// The cell under the pointer for a wheel turned by `rotation`: the first whose
// span holds the pointer's angle, the last when a rounding gap at the very end
// holds it, and 0 without cells.
std::size_t pointer_cell(const std::vector<Entry>& cells, double rotation);

// Where a show leaves the wheel: `to_angle` reduced to [0, 2π).
double wheel_rest_rotation(double to_angle);

// The same, moved the least needed for the pointer rule to find `cell` under
// the pointer there. A cell of a tiny weight among large ones spans a few
// single-precision steps only, and the landing's double arithmetic can leave
// the pointer just past its edge. Unmoved where the cell is too narrow for
// any angle to fall inside it.
double wheel_rest_in_cell(const std::vector<Entry>& cells, std::size_t cell, double to_angle);

// Whole turns of a show: the larger of 3 and 1.15 × duration, rounded.
double wheel_turns(double duration);

struct WheelLanding {
  double from_angle = 0.0;
  double to_angle = 0.0;
};

// The start and end rotation of a wheel show that stops the pointer at the point
// `u` of the way across cell `winner_cell` (stretched to 8 %..92 % so it never
// lands on a border), after `wheel_turns(duration)` whole turns from `rotation`.
WheelLanding wheel_landing_at(const std::vector<Entry>& cells, std::size_t winner_cell,
                              double rotation, double duration, float u);

// The same with a fresh random landing point.
WheelLanding wheel_landing(const std::vector<Entry>& cells, std::size_t winner_cell,
                           double rotation, double duration);

}  // namespace kv
