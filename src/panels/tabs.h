// The body of the desktop side panel below its tab bar: the list tab, the
// rules and prizes tab, the records tab or the settings tab, chosen by
// App::tab.
#pragma once

#include "core/app.h"

namespace kv {

// Draws the body of the chosen tab. While a draw is under way everything but
// the settings tab is drawn disabled, so the lists cannot change under it.
void tab_contents_ui(App& app);

// Whether the body takes input this frame: no draw is under way, or the
// settings tab is showing.
bool tab_contents_enabled(const App& app);

}  // namespace kv
