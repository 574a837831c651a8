// What the X server knows of the window and its desktop.
#include "main/native_window_x11.h"

#include <SDL_syswm.h>

#include <cstring>
#include <string_view>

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

namespace {

using CopySubBuffer = void (*)(Display*, XID, int, int, int, int);

bool drawn_in_software(std::string_view renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (renderer.find(name) != std::string_view::npos) return true;
  return false;
}

bool has_word(const char* list, std::string_view word) {
  for (std::string_view rest(list ? list : ""); !rest.empty();) {
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (rest.substr(0, end) == word) return true;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

}  // namespace

std::optional<BackBufferCopier> BackBufferCopier::for_current_context(const char* renderer) {
  if (!renderer || !drawn_in_software(renderer)) return std::nullopt;
  // The switch for comparing with whole frames swapped.
  if (const char* full = SDL_getenv("KV_FULL_FRAMES"); full && *full && std::strcmp(full, "0") != 0)
    return std::nullopt;
  using CurrentDisplay = Display* (*)();
  using CurrentDrawable = XID (*)();
  using Extensions = const char* (*)(Display*, int);
  auto current_display =
      reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
  auto current_drawable =
      reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
  auto extensions = reinterpret_cast<Extensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
  auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
  if (!current_display || !current_drawable || !extensions || !copy) return std::nullopt;
  // Without a GLX context (EGL, Wayland) there is no display here.
  Display* display = current_display();
  const XID drawable = display ? current_drawable() : 0;
  if (!display || !drawable ||
      !has_word(extensions(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
    return std::nullopt;
  BackBufferCopier c;
  c.display_ = display;
  c.drawable_ = drawable;
  c.copy_ = reinterpret_cast<void (*)()>(copy);
  return c;
}

void BackBufferCopier::copy(int x, int y, int width, int height) const {
  if (width > 0 && height > 0)
    reinterpret_cast<CopySubBuffer>(copy_)(static_cast<Display*>(display_), drawable_, x, y, width,
                                           height);
}

}  // namespace kv
