// The stage of the central panel: the wheel or the ball machine in its frame,
// the buttons, the celebration, the result overlay and the notice, followed by
// the draw timeline's actions of the frame.
#pragma once

#include "core/app.h"
#include "stage/wheel_view.h"

namespace kv {

// The whole stage of one frame in `stage` (screen points): painted in order,
// then acted on.
void stage_ui(App& app, const ViewRect& stage);

}  // namespace kv
