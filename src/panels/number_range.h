// The number-range group of the list tab: the two bounds, zero padding, the
// numbers left out, a warning when more numbers are asked for than a list can
// hold, and the "轉成名單" button. The group edits the list's fields in place
// and never rebuilds the pot or saves: the list tab notices the change after
// the group has run.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// The largest bound a drag value accepts.
inline constexpr std::uint32_t kMaxRangeBound = 9'999'999;
// How many numbers a number list holds at most.
inline constexpr std::uint32_t kMaxRangeNumbers = 50'000;

// The whole group inside its frame; sets `convert_requested` when "轉成名單"
// is clicked.
void number_range_ui(std::uint32_t& range_from, std::uint32_t& range_to, bool& zero_pad,
                     std::string& excluded, bool& convert_requested);
// "從 [from] 號　到 [to] 號".
void number_range_bounds(std::uint32_t& range_from, std::uint32_t& range_to);
// "不要的號碼 [excluded]".
void excluded_numbers_field(std::string& excluded);

// Whether the bounds, in either order, ask for more numbers than a list holds.
bool number_range_too_wide(std::uint32_t range_from, std::uint32_t range_to);
// "一次最多 50000 個號碼，超過的不算".
std::string number_range_warning();

}  // namespace kv
