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

// Shows parts of the back buffer of the window's OpenGL context (GLX, current
// on this thread) without swapping buffers (GLX_MESA_copy_sub_buffer): the
// back buffer then keeps every pixel from one frame to the next. Offered
// only where a software renderer draws (`renderer`: GL_RENDERER), which pays
// for each pixel it shades; a graphics card draws the whole window for
// nothing and keeps its swap in step with the display.
class BackBufferCopier {
 public:
  static std::optional<BackBufferCopier> for_current_context(const char* renderer);
  // Pixels from the bottom left, as OpenGL counts them.
  void copy(int x, int y, int width, int height) const;

 private:
  void* display_ = nullptr;  // Display*, kept out of this header (see above)
  unsigned long drawable_ = 0;
  void (*copy_)() = nullptr;  // glXCopySubBufferMESA
};

}  // namespace kv
