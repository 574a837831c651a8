#include "main/x11_resources.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kv {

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
