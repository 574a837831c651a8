/*
 * Keeps, as copied values, what build_entries and build_pot last read, so a refresh can tell
 * whether their results still hold. Each same_ check fails until its matching note_ call has been
 * made, and after forget.
 */
#include "model/derived.h"

#include "model/pot.h"

namespace kv {

// Only the fields the list's mode uses are copied; the others stay at their defaults, so editing
// the range of a text list still compares equal.
DerivedInputs::EntryInputs DerivedInputs::entry_inputs(const DrawList& list) {
  EntryInputs in;
  in.use_numbers = list.use_numbers;
  if (list.use_numbers) {
    in.range_from = list.range_from;
    in.range_to = list.range_to;
    in.zero_pad = list.zero_pad;
    in.excluded = list.excluded;
  } else {
    in.text = list.text;
  }
  return in;
}

bool DerivedInputs::same_entries(const DrawList& list) const {
  if (!entries_noted_ || list.use_numbers != entries_.use_numbers) return false;
  // Compared field by field where the text is concerned: a list of half a
  // million lines is not copied just to be compared.
  if (!list.use_numbers) return list.text == entries_.text;
  return entry_inputs(list) == entries_;
}

void DerivedInputs::note_entries(const DrawList& list) {
  entries_noted_ = true;
  entries_ = entry_inputs(list);
}

bool DerivedInputs::same_pot(const SaveData& data) const {
  if (!pot_noted_) return false;
  const DrawList* list = current_list(data);
  // With no current list on either side, the two match only when both lack one.
  if (list == nullptr || !has_list_) return list == nullptr && !has_list_;
  if (list->id != list_id_ || list->no_repeat != no_repeat_) return false;
  // Without no-repeat, the recorded winners don't matter.
  if (!list->no_repeat) return true;
  // Walks the counting records in order against the noted winners: with {A,B} noted, records A,B,C
  // fail at C, and A alone ends with k=1, which fails too.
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
