// A list's drawable entries: its text read one entry per line with an optional
// ticket multiplier ("王小明*3"), or its number range less the excluded numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace kv {

// At most this many numbers come from one number range.
inline constexpr std::uint32_t kMaxRangeNumbers = 50000;
// The largest ticket count a line can carry.
inline constexpr std::uint32_t kMaxEntryWeight = 9999;

// One line: trimmed, leading byte-order marks dropped, and a trailing
// multiplier ("*", "×" or "＊" followed by 1 to 4 digits, above 0) taken as the
// weight. Nothing for a blank line.
std::optional<Entry> parse_entry_line(std::string_view line);

// Every non-blank line of a list text, in order.
std::vector<Entry> parse_entry_lines(std::string_view text);

// The entries of a list: its text, or its number range (at most 50,000 numbers
// from the lower end, zero-padded to the width of the last one when asked).
std::vector<Entry> build_entries(const DrawList& list);

struct ExcludedRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;  // inclusive
};

// Reads the excluded-numbers text ("4、13, 50-60 99~98") from `pos` on and
// returns the next range, advancing `pos` past it; nothing once the text is
// used up. Items that give no range are passed over.
std::optional<ExcludedRange> next_excluded_range(std::string_view text, std::size_t& pos);

}  // namespace kv
