// Sections: entry lines, number ranges and their exclusions.
#include "model/entries.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "model/text_util.h"

namespace kv {

namespace {

bool is_dash_sign(char32_t c) { return c == U'-' || c == U'~' || c == U'\uFF5E' || c == U'\uFF0D'; }

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

// ---- Entry lines ----

namespace {

// Where the last multiplier sign of `text` starts and ends; npos when there
// is none. The three signs are matched as bytes from the end: each is a
// well-formed sequence beginning with a byte that never continues another
// one, so reading the text forward would find the very same signs, whatever
// ill-formed bytes stand around them.
std::pair<std::size_t, std::size_t> last_multiplier_sign(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = text.size(); i-- > 0;) {
    const unsigned char b = at(i);
    if (b == '*') return {i, i + 1};
    if (b == 0x97 && i >= 1 && at(i - 1) == 0xC3) return {i - 1, i + 1};                       // ×
    if (b == 0x8A && i >= 2 && at(i - 2) == 0xEF && at(i - 1) == 0xBC) return {i - 2, i + 1};  // ＊
  }
  return {std::string_view::npos, 0};
}

// The weight written after a multiplier sign: 1 to 4 digits, above 0.
std::optional<std::uint32_t> ticket_count(std::string_view count) {
  if (count.empty() || count.size() > 4) return std::nullopt;
  std::uint32_t weight = 0;
  for (char c : count) {
    if (c < '0' || c > '9') return std::nullopt;
    weight = weight * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (weight == 0) return std::nullopt;
  return weight;
}

}  // namespace

std::optional<Entry> parse_entry_line(std::string_view line) {
  std::string_view text = trimmed_view(line);
  if (const std::string_view rest = drop_leading_boms(text); rest.size() != text.size())
    text = trimmed_view(rest);
  if (text.empty()) return std::nullopt;

  const auto [sign_at, sign_end] = last_multiplier_sign(text);
  if (sign_at != std::string_view::npos) {
    std::string_view name = trimmed_view(text.substr(0, sign_at));
    if (auto weight = ticket_count(trimmed_view(text.substr(sign_end))); weight && !name.empty())
      return Entry{std::string(name), *weight};
  }
  return Entry{std::string(text), 1};
}

std::vector<Entry> parse_entry_lines(std::string_view text) {
  std::vector<Entry> entries;
  // Lists run to hundreds of thousands of lines: room for every line at once,
  // so no entry is moved while the list grows.
  entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for_each_line(text, [&](std::string_view line) {
    if (auto e = parse_entry_line(line)) entries.push_back(std::move(*e));
    return true;
  });
  return entries;
}

// ---- Number ranges and their exclusions ----

std::optional<ExcludedRange> next_excluded_range(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    // Skip separators up to the start of the next item.
    std::size_t next = pos;
    char32_t c = decode_utf8(text, next);
    if (!is_digit(c) && !is_dash_sign(c)) {
      pos = next;
      continue;
    }
    // One item: a run of digits and dash signs. Its parts between dashes are
    // numbers; empty parts and parts beyond 32 bits are dropped.
    std::uint32_t numbers[2] = {0, 0};
    int count = 0;
    std::uint64_t value = 0;
    bool has_digits = false;
    bool too_large = false;
    auto finish_part = [&] {
      if (has_digits && !too_large) {
        if (count < 2) numbers[count] = static_cast<std::uint32_t>(value);
        ++count;
      }
      value = 0;
      has_digits = false;
      too_large = false;
    };
    while (pos < text.size()) {
      next = pos;
      c = decode_utf8(text, next);
      if (is_digit(c)) {
        has_digits = true;
        value = value * 10 + static_cast<std::uint64_t>(c - U'0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
          too_large = true;
          value = std::numeric_limits<std::uint32_t>::max();  // keeps the sum from overflowing
        }
      } else if (is_dash_sign(c)) {
        finish_part();
      } else {
        break;
      }
      pos = next;
    }
    finish_part();
    if (count == 1) return ExcludedRange{numbers[0], numbers[0]};
    if (count == 2)
      return ExcludedRange{std::min(numbers[0], numbers[1]), std::max(numbers[0], numbers[1])};
  }
  return std::nullopt;
}

std::vector<Entry> build_entries(const DrawList& list) {
  if (!list.use_numbers) return parse_entry_lines(list.text);

  const std::uint32_t low = std::min(list.range_from, list.range_to);
  const std::uint32_t high = std::max(list.range_from, list.range_to);
  const std::uint64_t capped = static_cast<std::uint64_t>(low) + (kMaxRangeNumbers - 1);
  const std::uint32_t last = static_cast<std::uint32_t>(std::min<std::uint64_t>(capped, high));
  const std::size_t width = list.zero_pad ? std::to_string(last).size() : 1;

  // The excluded text is typed by the user and may hold any number of items:
  // sorted and merged, they are passed in one sweep instead of being tested
  // one by one for every number.
  std::vector<ExcludedRange> excluded;
  std::size_t pos = 0;
  while (auto r = next_excluded_range(list.excluded, pos)) {
    if (r->high >= low && r->low <= last) excluded.push_back(*r);
  }
  std::sort(excluded.begin(), excluded.end(),
            [](const ExcludedRange& a, const ExcludedRange& b) { return a.low < b.low; });

  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(last - low) + 1);
  std::size_t next_ex = 0;
  std::uint32_t n = low;
  char digits[16];
  for (;;) {
    while (next_ex < excluded.size() && excluded[next_ex].high < n) ++next_ex;
    bool skipped = next_ex < excluded.size() && excluded[next_ex].low <= n;
    if (!skipped) {
      std::size_t len = 0;
      std::uint32_t v = n;
      do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
      Entry e;
      e.name.reserve(std::max(len, width));
      if (width > len) e.name.append(width - len, '0');
      while (len > 0) e.name.push_back(digits[--len]);
      entries.push_back(std::move(e));
    }
    if (n == last) break;
    ++n;
  }
  return entries;
}

}  // namespace kv
