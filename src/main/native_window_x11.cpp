// SDL takes a full-screen request as done at once and reports the screen's
// size for the window. On X11 the window manager does the work, and with no
// window manager (a bare X server, as kiosks run) nothing happens at all: the
// window keeps its size. The X server knows the truth.
#include "main/native_window_x11.h"

#include <SDL_syswm.h>

namespace kv {

std::optional<PixelSize> x11_window_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
    return std::nullopt;
  if (attributes.width <= 0 || attributes.height <= 0) return std::nullopt;
  return PixelSize{attributes.width, attributes.height};
}

}  // namespace kv
