// What the current list's entries and pot were last built from. A refresh that
// finds the same inputs can keep what it built: a press refreshes the pot
// twice, and reading a list of half a million lines takes tens of
// milliseconds. The inputs are kept as values and compared whole, so no edit
// can slip past unnoticed, whichever way it was made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace kv {

class DerivedInputs {
 public:
  // Whether build_entries of `list` gives what it gave when last noted.
  bool same_entries(const DrawList& list) const;
  void note_entries(const DrawList& list);

  // Whether build_pot of `data` gives what it gave when last noted, for the
  // entries noted then.
  bool same_pot(const SaveData& data) const;
  void note_pot(const SaveData& data);

  // Nothing noted: the next comparisons fail.
  void forget();

 private:
  // build_entries reads these fields only (the text only when not using numbers).
  bool entries_noted_ = false;
  bool use_numbers_ = false;
  std::string text_;
  std::uint32_t range_from_ = 0;
  std::uint32_t range_to_ = 0;
  bool zero_pad_ = false;
  std::string excluded_;

  // build_pot reads these, and the winners of the records that keep entries
  // out of a no-repeat list's pot, in record order.
  bool pot_noted_ = false;
  bool has_list_ = false;
  std::uint32_t list_id_ = 0;
  bool no_repeat_ = false;
  std::vector<std::string> winners_;
};

}  // namespace kv
