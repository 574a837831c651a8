// The settings tab: sound and display settings, sound previews and fixed texts.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kv {

struct App;

// The whole tab; the same code runs in the desktop side panel and at the end of the
// mobile settings page (the mobile layout drops the key help and changes the data line).
void settings_tab_ui(App& app);

// One row each; they return true when the value changed this frame.
bool volume_slider(float& volume);
bool spin_seconds_slider(float& spin_seconds);

}  // namespace kv
