// The X server's resource text (the root window's RESOURCE_MANAGER property),
// read afresh on each call so that a change of the desktop's scaling is seen
// while the program runs. Kept apart from the window code: Xlib's headers
// define macros (Status, None) that clash with the program's own names.
#pragma once

#include <string>

struct SDL_Window;

namespace kv {

// Empty when the window is not on X11 or the property is not set.
std::string x11_resource_text(SDL_Window* window);

}  // namespace kv
