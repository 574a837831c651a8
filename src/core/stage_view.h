// What the stage's painters and the draw timeline share: the stage's
// rectangles and the actions of the result overlay's buttons.
#pragma once

namespace kv {

// A rectangle of the stage in GUI points, y downward.
struct ViewRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

// The result overlay's buttons.
enum class OverlayAction { DrawAgain, Redraw, Close };

}  // namespace kv
