/*
 * Turns the pot and rank state from pot.h into press decisions, and applies the confirmed list
 * actions to the SaveData. plan_press reads draws_this_press and current_prize_status; when no
 * draw is possible, it picks a notice by checking the causes in a fixed order. apply_list_action
 * dispatches to small helpers that edit the current list or the records, and it reports which
 * extra steps the caller must take. shuffled_lines orders a text's lines with random_below.
 */
#include "model/press.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/entries.h"
#include "model/pot.h"
#include "model/random.h"
#include "model/text_util.h"

namespace kv {

// ---- The press ----

PressPlan plan_press(const SaveData& data, std::size_t entry_count, std::size_t pot_size) {
  PressPlan plan;
  plan.count = draws_this_press(data, pot_size);
  const auto status = current_prize_status(data);
  // The rank fields are filled only when the list has ranks; otherwise they keep their defaults
  // (id 0, empty names).
  if (plan.count > 0) {
    if (status) {
      plan.prize_id = status->id;
      plan.prize_name = status->name;
      plan.prize_text = trimmed_copy(status->prize);
    }
    return plan;
  }

  // The causes are checked from the most basic: no entries, then an empty pot, then a full rank
  // while another still has places, and last, every rank full.
  if (entry_count == 0) {
    plan.notice = "名單是空的，先在右邊輸入選項或設定號碼範圍";
  } else if (pot_size == 0) {
    plan.notice = "籤筒空了，大家都抽過了。按「重新開始一輪」可以全部放回去";
  } else if (status && next_open_prize(data)) {
    plan.notice = "「" + status->name + "」已經全部抽完，請換下一個獎項";
  } else {
    plan.notice = "所有名次都抽完了！要再抽一輪請按「重新開始一輪」";
  }
  return plan;
}

bool move_to_next_open_rank(SaveData& data) {
  DrawList* list = current_list(data);
  if (list == nullptr || list->prizes.empty()) return false;
  const auto status = current_prize_status(data);
  // Only a full current rank moves the cursor; a rank with places left keeps it, and so does a
  // list whose every other rank is full.
  if (!status || status->open > 0) return false;
  const auto next = next_open_prize(data);
  if (!next) return false;
  list->cursor = *next;
  return true;
}

// ---- Confirmed list actions ----

namespace {

void delete_list(SaveData& data) {
  // The last list is never deleted: the program always needs a current list.
  if (data.lists.size() < 2) return;
  const std::size_t old_count = data.lists.size();
  data.lists.erase(data.lists.begin() + static_cast<std::ptrdiff_t>(data.current));
  // With three lists and current 2, the new current is clamped to 1, the new last list. With
  // current 0, it stays 0 and now names the list that moved into place.
  data.current = std::min<std::uint64_t>(data.current, old_count - 2);
}

void use_numbers(DrawList& list) {
  std::string text;
  // The entries build_entries yields now are written as the text, one per line with no LF after
  // the last, and then the flag is turned off.
  for (const Entry& e : build_entries(list)) {
    if (!text.empty()) text += '\n';
    text += e.name;
  }
  list.text = std::move(text);
  list.use_numbers = false;
}

void remove_prize(DrawList& list, std::uint32_t id) {
  auto it = std::find_if(list.prizes.begin(), list.prizes.end(),
                         [&](const Prize& p) { return p.id == id; });
  if (it == list.prizes.end()) return;
  const auto index = static_cast<std::size_t>(it - list.prizes.begin());
  list.prizes.erase(it);
  if (index < list.cursor) --list.cursor;  // the same rank stays current
  // Removing the current rank when it was the last one moves the cursor to the new last rank; no
  // ranks left gives 0.
  list.cursor = list.prizes.empty() ? 0 : std::min(list.cursor, list.prizes.size() - 1);
}

void restart_round(SaveData& data, DrawList& list) {
  for (DrawRecord& r : data.records)
    if (r.list_id == list.id) r.in_round = false;
  // Records stay but leave the round, so build_pot and places_taken stop counting them. The cursor
  // goes back to the rank drawn first: the last rank with last_first, else rank 0.
  list.cursor = (list.last_first && !list.prizes.empty()) ? list.prizes.size() - 1 : 0;
}

void clear_records(SaveData& data, std::uint32_t list_id, bool all_lists) {
  if (all_lists) {
    data.records.clear();
  } else {
    std::erase_if(data.records, [&](const DrawRecord& r) { return r.list_id == list_id; });
  }
}

}  // namespace

ListActionEffects apply_list_action(SaveData& data, ConfirmAction action, std::uint32_t value,
                                    bool all_lists) {
  ListActionEffects fx;
  DrawList* list = current_list(data);
  if (list == nullptr) return fx;
  switch (action) {
    case ConfirmAction::DeleteList:
      delete_list(data);
      break;
    case ConfirmAction::UseNumbers:
      use_numbers(*list);
      break;
    case ConfirmAction::RemovePrize:
      remove_prize(*list, value);
      break;
    case ConfirmAction::RestartRound:
      restart_round(data, *list);
      fx.save_now = true;
      fx.notice = "已重新開始一輪";
      break;
    case ConfirmAction::ClearRecords:
      clear_records(data, list->id, all_lists);
      // Records were erased, so any record indexes held by the press no longer point where they
      // did.
      fx.clear_press_records = true;
      fx.save_now = true;
      break;
  }
  return fx;
}

// ---- Shuffle ----

std::string shuffled_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line : split_lines(text))
    if (!is_blank(line)) lines.push_back(line);
  // Fisher-Yates from the end.
  for (std::size_t k = lines.size(); k >= 2; --k) {
    // Each step picks j in 0..k-1 and swaps it into position k-1, so every order is equally
    // likely; 0 or 1 lines skip the loop.
    const auto j = static_cast<std::size_t>(random_below(k));
    std::swap(lines[k - 1], lines[j]);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // LF goes only between lines, so the result has no trailing newline.
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

void shuffle_list_lines(SaveData& data) {
  if (DrawList* list = current_list(data)) list->text = shuffled_lines(list->text);
}

}  // namespace kv
