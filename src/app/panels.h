// The panels of the window: laid out afresh every frame from the viewport.
// The editing tabs, the stage and the mobile settings page fill these frames.
#pragma once

#include <cstddef>

#include "core/app.h"

namespace kv {

// The desktop, stage-only or mobile arrangement for this frame.
void layout_panels(App& app);

// Panel contents.
void top_panel(App& app);
void side_panel_ui(App& app);
void stage_strip_panel(App& app);
void stage_panel(App& app, float dt);
void mobile_page(App& app);

// ---- the pieces of the top bar, the side panel and the stage strip ----
// `idle` is whether no draw is under way as the panel started: the list bars
// are disabled otherwise, so the current list cannot change under a show.
void top_bar_ui(bool idle, App& app);
void menu_bar_contents(App& app);
void desktop_tab_bar(std::size_t& tab);
void stage_strip_ui(bool idle, App& app);
// `right` is where the right-to-left row of buttons ends.
void stage_strip_buttons(bool idle, App& app, bool wide, float right);

// The list bars: the current list and its mode (wheel or ball machine).
void list_bar_ui(bool idle, App& app);
void list_bar_ui_narrow(bool idle, App& app, bool wide);
// The popup items; `chosen` becomes the index of the item clicked.
void list_picker_items(const SaveData& data, std::size_t& chosen);
void list_picker_items_narrow(const SaveData& data, std::size_t& chosen);

inline constexpr float kDesktopComboWidth = 190.0f;
inline constexpr std::size_t kDesktopFaceChars = 12;
inline constexpr float kNarrowComboMax = 180.0f;
inline constexpr float kNarrowComboMin = 84.0f;
inline constexpr std::size_t kNarrowItemChars = 14;
inline constexpr float kWideStrip = 560.0f;  // a wider strip also offers "全螢幕"

// The narrow combo box's width for the bar's available width.
float narrow_combo_width(bool wide, float available);
// How many characters of the current name its face shows.
std::size_t narrow_face_chars(float combo_width);

}  // namespace kv
