// The App's side of a press: starting one, one draw, closing the results, and
// the stage's start action by phase.
#pragma once

#include "core/app.h"

namespace kv {

// Starts a press on the current list, or shows why nothing can be drawn.
void press_start(App& app);
// Decides the next draw of the running press and sets up its show.
void draw_one(App& app);
// Closes the result overlay; moves on to the next rank with open places.
void close_results(App& app);
// The start button, the wheel hub and Space: what a press does in each phase.
void stage_start_press(App& app);

}  // namespace kv
