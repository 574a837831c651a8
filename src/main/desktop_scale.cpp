#include "main/desktop_scale.h"

#include <charconv>
#include <cmath>

namespace kv {

namespace {

// Wider than any real screen asks for, narrow enough that a typing slip
// (Xft.dpi: 9600) cannot make a window no screen can hold.
constexpr float kMinScale = 0.5f, kMaxScale = 4.0f;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::optional<float> number(std::string_view text) {
  text = trimmed(text);
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<float> in_range(std::optional<float> scale) {
  if (!scale || *scale < kMinScale || *scale > kMaxScale) return std::nullopt;
  return scale;
}

}  // namespace

std::optional<float> scale_from_resources(std::string_view resources) {
  std::optional<float> found;
  while (!resources.empty()) {
    const std::size_t eol = resources.find('\n');
    const std::string_view line = resources.substr(0, eol);
    resources.remove_prefix(eol == std::string_view::npos ? resources.size() : eol + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    // The last entry wins, as in the X resource database.
    if (std::optional<float> dpi = number(line.substr(colon + 1))) found = *dpi / 96.0f;
  }
  return in_range(found);
}

std::optional<float> scale_from_override(std::string_view value) { return in_range(number(value)); }

}  // namespace kv
