// The decisions behind a press and the list actions: how many draws a press
// makes (or which notice says why none), where the rank cursor goes when the
// results close, what each confirmed list action does to the saved state, and
// the shuffle of a list's lines. The application object wraps each of them,
// then refreshes the pot and schedules the save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"

namespace kv {

// The list actions that ask the user before they act. The numbers are fixed.
enum class ConfirmAction : std::uint32_t {
  DeleteList = 0,    // delete the current list (only while two or more exist)
  UseNumbers = 1,    // write the number range into the text and use the text
  RemovePrize = 2,   // delete the rank whose id is the action's value
  RestartRound = 3,  // everybody back into the pot; records stay
  ClearRecords = 4,  // delete the records of the list, or of all lists
};

// What a press is to do: `count` draws for the rank fixed here, or, when count
// is 0, nothing but `notice`.
struct PressPlan {
  std::size_t count = 0;
  std::uint32_t prize_id = 0;  // 0 without ranks
  std::string prize_name;      // the rank's display name; empty without ranks
  std::string prize_text;      // the rank's prize text, trimmed
  std::string notice;          // set only when count is 0
};

// The plan of a press on the current list, whose entries number `entry_count`
// and whose freshly built pot holds `pot_size` of them.
PressPlan plan_press(const SaveData& data, std::size_t entry_count, std::size_t pot_size);

// On closing the results: when the current rank is full and another has open
// places, makes that one current. Returns whether the cursor moved.
bool move_to_next_open_rank(SaveData& data);

// What the application must do after a list action, beyond refreshing the pot
// and scheduling the save.
struct ListActionEffects {
  bool save_now = false;              // write the data file at once
  bool clear_press_records = false;   // the press's record indexes no longer hold
  std::optional<std::string> notice;  // replaces any notice, shown after saving
};

// Carries out a confirmed action on the current list. `value` is read only by
// RemovePrize; `all_lists` only by ClearRecords.
ListActionEffects apply_list_action(SaveData& data, ConfirmAction action, std::uint32_t value,
                                    bool all_lists);

// The non-blank lines of `text` in a uniformly random order, joined by LF with
// none after the last. Each line is kept whole, spaces and all.
std::string shuffled_lines(std::string_view text);

// Shuffles the current list's text lines; `use_numbers` is left alone.
void shuffle_list_lines(SaveData& data);

}  // namespace kv
