#include "model/derived.h"

#include "model/pot.h"

namespace kv {

bool DerivedInputs::same_entries(const DrawList& list) const {
  if (!entries_noted_ || list.use_numbers != use_numbers_) return false;
  if (!list.use_numbers) return list.text == text_;
  return list.range_from == range_from_ && list.range_to == range_to_ &&
         list.zero_pad == zero_pad_ && list.excluded == excluded_;
}

void DerivedInputs::note_entries(const DrawList& list) {
  entries_noted_ = true;
  use_numbers_ = list.use_numbers;
  range_from_ = list.range_from;
  range_to_ = list.range_to;
  zero_pad_ = list.zero_pad;
  if (list.use_numbers) {
    text_.clear();
    text_.shrink_to_fit();
    excluded_ = list.excluded;
  } else {
    text_ = list.text;
    excluded_.clear();
  }
}

bool DerivedInputs::same_pot(const SaveData& data) const {
  if (!pot_noted_) return false;
  const DrawList* list = current_list(data);
  if (list == nullptr || !has_list_) return list == nullptr && !has_list_;
  if (list->id != list_id_ || list->no_repeat != no_repeat_) return false;
  if (!list->no_repeat) return true;
  std::size_t k = 0;
  for (const DrawRecord& r : data.records) {
    if (!record_counts_for_list(r, *list)) continue;
    if (k == winners_.size() || r.winner != winners_[k]) return false;
    ++k;
  }
  return k == winners_.size();
}

void DerivedInputs::note_pot(const SaveData& data) {
  pot_noted_ = true;
  winners_.clear();
  const DrawList* list = current_list(data);
  has_list_ = list != nullptr;
  if (list == nullptr) return;
  list_id_ = list->id;
  no_repeat_ = list->no_repeat;
  if (!no_repeat_) return;
  for (const DrawRecord& r : data.records)
    if (record_counts_for_list(r, *list)) winners_.push_back(r.winner);
}

void DerivedInputs::forget() { *this = DerivedInputs{}; }

}  // namespace kv
