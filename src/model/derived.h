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
  // What build_entries reads of a list: the text only when not using numbers,
  // the range and its exclusions only when using them.
  struct EntryInputs {
    bool use_numbers = false;
    std::string text;
    std::uint32_t range_from = 0;
    std::uint32_t range_to = 0;
    bool zero_pad = false;
    std::string excluded;

    bool operator==(const EntryInputs&) const = default;
  };
  static EntryInputs entry_inputs(const DrawList& list);
  bool entries_noted_ = false;
  EntryInputs entries_;

  // build_pot reads these, and the winners of the records that keep entries
  // out of a no-repeat list's pot, in record order.
  bool pot_noted_ = false;
  bool has_list_ = false;
  std::uint32_t list_id_ = 0;
  bool no_repeat_ = false;
  std::vector<std::string> winners_;
};

}  // namespace kv
