// The panels of the window: laid out afresh every frame from the viewport.
// The editing tabs, the stage and the mobile settings page fill these frames.
#pragma once

#include "app/app.h"

namespace kv {

// The desktop, stage-only or mobile arrangement for this frame.
void layout_panels(App& app);

// Panel contents.
void top_panel(App& app);
void side_panel_ui(App& app);
void stage_strip_panel(App& app);
void stage_panel(App& app, float dt);
void mobile_page(App& app);

}  // namespace kv
