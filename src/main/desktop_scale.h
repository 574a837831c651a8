// The desktop's scale on Linux, as the native toolkits take it: the `Xft.dpi`
// resource that GNOME, KDE and Xfce write into the X root window's
// RESOURCE_MANAGER when the user picks a scaling, or the program's own
// override for desktops that set nothing. Pure text handling, so that the
// window code (native_window_sdl.cpp) only fetches the strings.
#pragma once

#include <optional>
#include <string_view>

namespace kv {

// The name of the program's own override: pixels per point, "1" to "4"
// (fractions allowed, as "1.5").
inline constexpr const char* kScaleVariable = "KV_SCALE";

// Pixels per point from a RESOURCE_MANAGER text (lines of "name:\tvalue"):
// Xft.dpi / 96. Nothing when the text has no usable Xft.dpi.
std::optional<float> scale_from_resources(std::string_view resources);

// Pixels per point from the override's value; nothing when it is not a
// number in the accepted range.
std::optional<float> scale_from_override(std::string_view value);

}  // namespace kv
