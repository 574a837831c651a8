// The draw timeline: acts the already decided draws of a press out on the
// stage, frame by frame. It moves the wheel or the ball machine, plays the
// ticks, knocks and pops, ends each draw with a record saved at once, pauses
// between the draws of a press, ends the press with the big celebration and
// the result overlay, and carries out what the stage's buttons ask for.
//
// Sections: the clicks of one frame; pure rules; the operations.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "audio/synth.h"
#include "core/app.h"
#include "core/stage_view.h"

namespace kv {

// ---- the clicks of one frame ----
// What the stage's painters reported; acted on after painting, in one place.
struct StageClicks {
  bool start = false;                    // start button, wheel hub or machine (once however many)
  std::optional<OverlayAction> overlay;  // at most one overlay button
};

// ---- pure rules ----
// How far a show has come, 0..1. A show of no length is over at once, and a
// progress a hair below 1 counts as 1: a reveal sets `started` to now −
// duration, and the subtraction may round the other way.
double show_progress(double now, double started, double duration);

// The wheel's rotation at progress t: a strong ease-out.
double wheel_rotation_at(double from_angle, double to_angle, double t);

// Machine physics sub-steps covering one frame: ceil(150 × dt) of them, 1..10,
// each at most 1/90 s.
struct MachineSubsteps {
  int count = 1;
  float step = 0.0f;
};
MachineSubsteps machine_substeps(float dt);

// The sound that ends a press: the plain `Win` for a single draw on a list
// without prizes and without no-repeat, the `Jackpot` otherwise.
SoundKind press_end_sound(const std::string& press_prize_name, std::size_t press_record_count,
                          bool no_repeat);

// The record a finished draw leaves.
DrawRecord draw_record(const DrawList& list, const App& app, const std::string& winner,
                       const LocalTime& time);

// ---- the operations ----
// "全部揭曉": the rest of the press runs at once, without pauses and small sounds.
void reveal_all(App& app);
// One of the result overlay's buttons.
void overlay_action(App& app, OverlayAction action);
// Once a frame: moves the show on, runs the machine's physics, sounds the ticks
// and knocks, and ends the draw when its time is up. `stage` is where the
// celebrations fly.
void advance_show(App& app, const ViewRect& stage);
// Ends the running show: the record, the save, then the pause or the results.
void finish_draw(App& app, const ViewRect& stage);
// The actions of one frame after painting, in order: an overlay button (which
// swallows a start press) or the start press, the show, the next draw due.
void run_stage_actions(App& app, const StageClicks& clicks, const ViewRect& stage);

}  // namespace kv
