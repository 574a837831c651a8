/*
 * Scales the asked-for client size down to fit the work area, raises it to the minimum, adds the
 * frame and centres the result.
 */
#include "main/window_fit.h"

#include <algorithm>
#include <cmath>

namespace kv {

PixelRect fit_window(int client_width, int client_height, int min_width, int min_height,
                     int frame_width, int frame_height, const PixelRect& work) {
  // Sizes below 1 become 1, so the scale never divides by zero.
  int w = std::max(client_width, 1), h = std::max(client_height, 1);
  const int room_w = work.width - frame_width, room_h = work.height - frame_height;
  // Example: client 2000x1000 with room 1000x800 gives s = min(0.5, 0.8) = 0.5, so 1000x500.
  if (w > room_w || h > room_h) {
    // One scale for both sides keeps the layout's proportions.
    const double s = std::min(static_cast<double>(room_w) / w, static_cast<double>(room_h) / h);
    w = static_cast<int>(std::floor(w * s));
    h = static_cast<int>(std::floor(h * s));
  }
  w = std::max(w, min_width);
  h = std::max(h, min_height);
  PixelRect r;
  r.width = w + frame_width;
  r.height = h + frame_height;
  // A window larger than the work area gets offset 0, so its top-left stays at the work area's
  // corner.
  r.x = work.x + std::max(0, (work.width - r.width) / 2);
  r.y = work.y + std::max(0, (work.height - r.height) / 2);
  return r;
}

}  // namespace kv
