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

// ---- watching for tests ----
// Where the controls were drawn last frame, by name: "volume", "spin",
// "big_text", "preview/win", "preview/jackpot". Nothing is recorded while
// unwatched.
struct SettingsTabWatch {
  std::vector<std::pair<std::string, std::array<float, 4>>> rects;
  const std::array<float, 4>* find(const std::string& name) const;
};
void watch_settings_tab(SettingsTabWatch* watch);

}  // namespace kv
