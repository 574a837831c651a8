// The size an SDL window really has on an X server, asked of the server.
#pragma once

#include <SDL.h>

#include <optional>

namespace kv {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Nothing when the window is not on X11 (Wayland) or the server does not say.
std::optional<PixelSize> x11_window_size(SDL_Window* window);

}  // namespace kv
