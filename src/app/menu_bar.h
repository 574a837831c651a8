// The desktop top bar's menu: full screen, colours, the sound switch and the
// warning that no sound device works.
#pragma once

namespace kv {

struct App;

// Fills the rest of the current row from its right end leftward.
void menu_bar_ui(App& app);

}  // namespace kv
