// The mobile layout's settings page: four touch-sized tabs (lists, ranks and
// prizes, records, settings), the back button and the notice that a tap
// removes. The list and rank tabs show every editable value on a field button;
// a tap on one asks for that field to be edited in the page's edit box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

struct App;
struct DrawList;
struct MobileFieldEdit;

// The whole page (the frame gives it the central panel while
// `ui.settings_page` is set in the mobile layout).
void mobile_settings_page(App& app);

// A framed value button: the value in cream, or the placeholder in the theme's
// faint colour when the value is empty; at least `min_width` × 36 points.
// True when tapped this frame. Callers give each one a unique id scope.
bool themed_button(const std::string& value, const std::string& placeholder, float min_width);

// ---- editing one field ----
// A request to edit one field of the current list: "{list id}|{word}|{number}"
// with the words name, from, to, except, text, count (number 0) and pn, pc, pi
// (the rank's id).
std::string mobile_field_key(std::uint32_t list_id, const std::string& word, std::uint32_t n);
std::string mobile_field_key(const MobileFieldEdit& edit);

// Opens the edit box on a field of the current list (`n` the rank's id for the
// rank fields), replacing any edit still open. The edit lives in the App.
void request_mobile_field_edit(App& app, const std::string& word, std::uint32_t n);
// The box itself, drawn by the frame over the whole window while an edit is
// open: it closes when its list or rank is gone, another tab is chosen, the
// page is left or a draw runs.
void mobile_field_edit_ui(App& app);

// How many characters the field's text may hold (the desktop's limits: list
// name 30, rank name 20, prize 40); 0 when unlimited.
std::size_t mobile_field_max_chars(const std::string& word);
// Writes `text` into the field named by `key` of the current list with the
// desktop's limits. False (nothing written) when the key names no field of
// the current list or the text is not a valid value for it; a text equal to
// the stored one is always accepted.
bool store_mobile_field(DrawList& list, const std::string& key, const std::string& text);

}  // namespace kv
