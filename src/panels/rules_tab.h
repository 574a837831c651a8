// The "規則與獎項" tab: the drawing rules of the current list and its table of
// ranks (which rank is drawn now, names, places, prize texts, order, adding and
// removing ranks, starting a new round).
//
// Every widget writes into the current list directly; one comparison with a
// snapshot taken at the top of the frame decides whether the edit is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app.h"
#include "model/model.h"

namespace kv {

// The whole tab body for the current list (the dispatcher disables it while a
// draw runs).
void rules_tab_ui(App& app);

// ---- the decisions behind the widgets ----
// The largest prize id named by any record of list `list_id` (voided or not,
// any round); 0 when none.
std::uint32_t max_record_prize_id(const std::vector<DrawRecord>& records, std::uint32_t list_id);
// For each rank, the winners of this round that still hold a place (voided
// records excluded).
std::vector<std::uint32_t> drawn_this_round(const std::vector<DrawRecord>& records,
                                            const DrawList& list);
// Swaps rank `row` with the one above; the current rank stays the same prize.
void move_prize_up(DrawList& list, std::size_t row);
// Appends a rank titled after its row with one place and an id that no rank
// and no record of the list uses (`list` is one of `data.lists`).
void add_prize_row(const SaveData& data, DrawList& list);
// The same, with the largest prize id the list's records name given instead.
void add_prize_row(DrawList& list, std::uint32_t max_record_prize_id);
// Appends 第一名, 第二名, 第三名 (1, 2 and 3 places) and makes the rank drawn
// first current.
void add_first_three_prizes(const SaveData& data, DrawList& list);
void add_first_three_prizes(DrawList& list, std::uint32_t max_record_prize_id);
// The sum of all ranks' places.
std::uint64_t total_places(const DrawList& list);

}  // namespace kv
