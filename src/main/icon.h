// The program's icon, drawn in code: a wheel of eight sectors with rim, hub
// and pointer. The window gets it at run time; the Windows build also writes
// it at build time into the .exe's icon resource, so Explorer, the taskbar pin
// and shortcuts show the same wheel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The window icon's size in pixels.
inline constexpr int kIconSize = 64;

// The icon as size × size RGBA pixels, rows from the top, straight alpha.
std::vector<std::uint8_t> make_icon(int size = kIconSize);

// A Windows icon file (.ico) holding the icon at each of `sizes` (1 to 256
// pixels), as 32-bit images with alpha, in the given order.
std::string icon_file(const std::vector<int>& sizes);

}  // namespace kv
