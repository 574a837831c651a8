// Where the first window opens: at the size asked for where it fits the
// monitor's work area (the screen less the taskbar), else scaled down to fit,
// never below the minimum size, and centred on the work area. All in pixels.
#pragma once

namespace kv {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// `client` and `minimum` are inner sizes; `frame_width` and `frame_height`
// what the window's frame and title bar add to them. Gives the outer
// rectangle. A window that cannot fit even at its minimum keeps its top-left
// corner (and so its title bar) inside the work area.
PixelRect fit_window(int client_width, int client_height, int min_width, int min_height,
                     int frame_width, int frame_height, const PixelRect& work);

}  // namespace kv
