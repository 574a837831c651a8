// Who can win and who does: the pot under the no-repeat rule, the state of the
// current rank, how many draws one press makes, the next rank with open places,
// and the weighted choice of one winner.
//
// Everything reads the current list, `lists[current]` of the SaveData; a
// `current` past the end reads as no list (an empty pot, no rank).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace kv {

// A whole-rank press never draws more than this many at once.
inline constexpr std::size_t kMaxWholePrizeDraws = 100;

const DrawList* current_list(const SaveData& data);
DrawList* current_list(SaveData& data);

// The entries that can still be drawn: all of them, or with no-repeat on, all
// but one entry per in-round record of the list (voided ones too), taking the
// first entries of the record's name in list order.
std::vector<Entry> build_pot(const SaveData& data, const std::vector<Entry>& entries);

// The state of the current rank, computed on demand.
struct PrizeStatus {
  std::string name;   // display name
  std::string prize;  // prize text as typed
  std::uint32_t id = 0;
  std::uint32_t places = 0;
  std::uint32_t open = 0;  // places not yet taken by a counting record
};

// How many records of the round fill rank `index` of `list`.
std::uint32_t places_taken(const SaveData& data, const DrawList& list, std::size_t index);

// Absent when the current list has no ranks.
std::optional<PrizeStatus> current_prize_status(const SaveData& data);

// How many draws a press makes with a pot of `pot_size` entries; 0 when the pot
// is empty or the current rank is full.
std::size_t draws_this_press(const SaveData& data, std::size_t pot_size);

// The rank to move to once the current one is full: the first other rank with
// open places, searching forward (backward with last-first) and wrapping round.
std::optional<std::size_t> next_open_prize(const SaveData& data);

// The total tickets of a pot.
std::uint64_t total_weight(const std::vector<Entry>& pot);

// The entry holding ticket `ticket` (0 .. total - 1) when the pot's tickets are
// laid out in order; the last entry for a ticket past the end.
std::size_t entry_for_ticket(const std::vector<Entry>& pot, std::uint64_t ticket);

// One winner by weight, every ticket equally likely; absent when the pot holds
// no ticket.
std::optional<std::size_t> choose_winner(const std::vector<Entry>& pot);

// The length of one show in seconds: the spin time in full for the first draw of
// a press, 0.45 of it for later ones, 0.004 of it once the rest is rushed.
double show_duration(float spin_seconds, bool rush, bool first_of_press);

}  // namespace kv
