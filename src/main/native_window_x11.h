// What the X server knows of an SDL window and its desktop: the size the
// window really has, and the desktop's resources (Xft.dpi). Kept apart from
// the window code: Xlib's headers define macros (Status, None) that clash
// with the program's own names.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace kv {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Nothing when the window is not on X11 (Wayland) or the server does not say.
std::optional<PixelSize> x11_window_size(SDL_Window* window);

// The root window's RESOURCE_MANAGER text, read afresh on each call so that a
// change of the desktop's scaling is seen while the program runs. Empty when
// the window is not on X11 or the property is not set.
std::string x11_resource_text(SDL_Window* window);

}  // namespace kv
