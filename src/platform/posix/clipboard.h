// The clipboard's text as the program takes it: cut at the first zero and at a
// number of UTF-16 units, as Windows hands the clipboard over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// The UTF-8 text cut at its first zero byte and after `max_units` UTF-16
// units. A character that needs two units where only one is left is cut in
// half as on Windows, and so becomes U+FFFD; ill-formed bytes become U+FFFD.
std::string limit_clipboard_text(std::string_view utf8, std::size_t max_units);

}  // namespace kv
