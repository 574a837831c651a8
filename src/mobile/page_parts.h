// What the mobile page's files (mobile_page.cpp, field_editor.cpp) share: the
// cream of its labels, a label, the current list and a change to it, and the
// page's reading of a typed number.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct App;
struct DrawList;

namespace mobile {

ImU32 cream();
// A line of text, in `colour` when given, centred on a row as high as a
// button when `row_height`.
void label(const std::string& text, std::optional<ImU32> colour = std::nullopt,
           bool row_height = true);
DrawList* current(App& app);
// The current list changed: its pot is built again and the data saved.
void mark_change(App& app);
// A whole number from `lo` to `hi`, white space around it allowed.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t lo,
                                          std::uint32_t hi);

}  // namespace mobile
}  // namespace kv
