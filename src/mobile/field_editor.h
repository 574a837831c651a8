// The mobile page's edit box: a tap on a field's button asks for that field of
// the current list to be edited, and the box, drawn over the whole window,
// edits it with the desktop's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/app.h"

namespace kv {

// Opens the edit box on a field of the current list (`prize_id` the rank's id
// for the rank fields), replacing any edit still open. The edit lives in the App.
void request_mobile_field_edit(App& app, MobileField field, std::uint32_t prize_id = 0);
// The box itself, drawn by the frame over the whole window while an edit is
// open: it closes when its list or rank is gone, another tab is chosen, the
// page is left or a draw runs.
void mobile_field_edit_ui(App& app);

// How many characters the field's text may hold (the desktop's limits: list
// name 30, rank name 20, prize 40); 0 when unlimited.
std::size_t mobile_field_max_chars(MobileField field);
// Writes `text` into the field `key` names, with the desktop's limits. False
// (nothing written) when the key names no field of `list` or the text is not a
// valid value for it; a text equal to the stored one is always accepted.
bool store_mobile_field(DrawList& list, const MobileFieldKey& key, const std::string& text);

}  // namespace kv
