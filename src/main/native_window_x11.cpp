// What the X server knows of the window and its desktop.
#include "main/native_window_x11.h"

#include <SDL_syswm.h>

namespace kv {

// SDL takes a full-screen request as done at once and reports the screen's
// size for the window. On X11 the window manager does the work, and with no
// window manager (a bare X server, as kiosks run) nothing happens at all: the
// window keeps its size. The X server knows the truth.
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

std::string x11_resource_text(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  Display* display = info.info.x11.display;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // 64 KiB of text is far more than any desktop writes; what lies past it is cut.
  const int got =
      XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 16384, False,
                         XA_STRING, &type, &format, &count, &after, &data);
  std::string text;
  if (got == Success && data && format == 8) text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

}  // namespace kv
