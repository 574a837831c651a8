/*
 * Reads command-line options. An option is found by exact match of its first occurrence and takes
 * the next argument as its value. Whole numbers come out as 0 when absent or malformed, decimals
 * as nullopt, and window sizes fall back to the default. parse_launch_options gathers them all
 * into one LaunchOptions.
 */
#include "main/args.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

namespace {

std::optional<std::size_t> find_option(const Args& args, std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i] == option) return i;
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool has_flag(const Args& args, std::string_view option) {
  return find_option(args, option).has_value();
}

std::optional<std::string> option_value(const Args& args, std::string_view option) {
  auto i = find_option(args, option);
  // An option given last has no value; the next argument is taken as is, so "--at --shot" gives
  // "--at" the value "--shot".
  if (!i || *i + 1 >= args.size()) return std::nullopt;
  return args[*i + 1];
}

std::uint64_t parse_unsigned(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Empty text, a minus sign, any other character or a value past 64 bits all give 0, so "+7" is 7
  // and "-7" is 0.
  if (t.empty() || !std::all_of(t.begin(), t.end(), is_digit)) return 0;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return 0;
  return v;
}

std::uint64_t arg_number(const Args& args, std::string_view option) {
  auto v = option_value(args, option);
  return v ? parse_unsigned(*v) : 0;
}

std::optional<double> parse_decimal(std::string_view t) {
  // Digits, an optional point and fraction, an optional exponent; no blanks,
  // no "inf" or "nan" (a time or a size must be a finite number).
  std::string_view body = t;
  // The sign is taken off before from_chars, which does not accept a leading plus, and put back at
  // the end; "-.5e1" gives body ".5e1", then 5, then -5.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  std::size_t i = 0, digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  bool negative = !t.empty() && t.front() == '-';
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  // An exponent out of range such as "1e999" makes from_chars fail, so only finite values get
  // through.
  if (ec != std::errc() || p != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

LaunchOptions parse_launch_options(const Args& args) {
  LaunchOptions o;
  if (auto v = option_value(args, "--at")) o.at = parse_decimal(*v);
  o.shot = option_value(args, "--shot");
  o.import = option_value(args, "--import");
  o.data = option_value(args, "--data");
  o.list = arg_number(args, "--list");
  o.tab = arg_number(args, "--tab");
  o.count = static_cast<std::uint32_t>(arg_number(args, "--count"));
  o.machine = has_flag(args, "--machine");
  o.rush = has_flag(args, "--rush");
  o.full = has_flag(args, "--full");
  o.page = has_flag(args, "--page");
  return o;
}

WindowSize parse_window_size(const std::optional<std::string>& value) {
  WindowSize def;
  if (!value) return def;
  auto x = value->find('x');
  // Only a lowercase x separates the sides: "800x600" gives 800 by 600, while "800X600" gives the
  // default.
  if (x == std::string::npos) return def;
  auto w = parse_decimal(std::string_view(*value).substr(0, x));
  auto h = parse_decimal(std::string_view(*value).substr(x + 1));
  if (!w || !h) return def;
  // Single precision, as the window takes it; an absurd size is brought into
  // a range every window system accepts.
  auto side = [](double v) {
    return static_cast<float>(std::clamp<double>(v, kMinWindowSide, kMaxWindowSide));
  };
  return WindowSize{side(*w), side(*h)};
}

}  // namespace kv
