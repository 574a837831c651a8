// The command line: options matched exactly, values taken from the argument
// after them, and the choices that outlive start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/launch.h"

namespace kv {

using Args = std::vector<std::string>;  // the program path excluded

bool has_flag(const Args& args, std::string_view option);
// The argument after the first exact match; absent when the option is missing
// or is the last argument.
std::optional<std::string> option_value(const Args& args, std::string_view option);
// An optional "+" and ASCII digits fitting 64 bits; 0 for anything else.
std::uint64_t arg_number(const Args& args, std::string_view option);
std::uint64_t parse_unsigned(std::string_view text);
// A finite number in ordinary decimal notation ("1.25", "-3", "+2", "1e3").
std::optional<double> parse_decimal(std::string_view text);

LaunchOptions parse_launch_options(const Args& args);

struct WindowSize {
  float width = 1280;
  float height = 820;
  bool operator==(const WindowSize&) const = default;
};
inline constexpr float kMinWindowSide = 100;
inline constexpr float kMaxWindowSide = 16384;
// "--size" WxH (lowercase x); the default for anything unreadable; each side
// clamped to kMinWindowSide..kMaxWindowSide.
WindowSize parse_window_size(const std::optional<std::string>& value);

}  // namespace kv
