// The mobile layout's settings page: four touch-sized tabs (lists, ranks and
// prizes, records, settings), the back button and the notice that a tap
// removes. The list and rank tabs show every editable value on a field button;
// a tap on one asks for that field to be edited in the page's edit box
// (field_editor.h).
#pragma once

#include <cstddef>
#include <string>

namespace kv {

struct App;

// The whole page (the frame gives it the central panel while
// `ui.settings_page` is set in the mobile layout).
void mobile_settings_page(App& app);

// A framed value button: the value in cream, or the placeholder in the theme's
// faint colour when the value is empty; at least `min_width` × 36 points.
// True when tapped this frame. Callers give each one a unique id scope.
bool themed_button(const std::string& value, const std::string& placeholder, float min_width);

}  // namespace kv
