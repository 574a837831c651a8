// What of the data's text the glyph set has already been given. Each edit
// used to hand over all of it, every list whole, and at half a million lines
// that is tens of milliseconds of decoding per keystroke; an edit changes one
// place, and only that place can bring a character not seen before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model.h"

namespace kv {

class TextSeen {
 public:
  // The text of `data` not given before (all of it the first time), as views
  // into `data`, each whole characters; afterwards all of `data` counts as
  // given. Names and ranks are short and come whole; a list's text comes as
  // the part that differs from what was given of it, found by comparing from
  // both ends. Records come as those added since: a record's text is copied
  // from a list, so one added in place of one deleted brings nothing new.
  std::vector<std::string_view> news(const SaveData& data);

 private:
  std::unordered_map<std::uint32_t, std::string> texts_;  // each list's text, by list id
  std::size_t records_ = 0;
};

}  // namespace kv
