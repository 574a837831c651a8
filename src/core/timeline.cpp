// The draw timeline. Sections: pure rules; the operations.
#include "core/timeline.h"

#include <algorithm>
#include <cmath>

#include "core/celebration.h"
#include "core/press.h"
#include "model/pot.h"
#include "model/random.h"
#include "model/wheel.h"
#include "platform/platform.h"

namespace kv {

// ---- pure rules ----
double show_progress(double now, double started, double duration) {
  // A duration of zero, a negative one or NaN fails this test, so such a show counts as complete
  // at once.
  if (!(duration > 0.0)) return 1.0;
  const double t = (now - started) / duration;
  // Example: started 2.0, duration 3.0, now 5.0 gives t = 1.0, or 0.9999999999 after rounding.
  // Both return 1.0, so finish_draw still runs.
  if (t >= 1.0 - 1e-9) return 1.0;
  return std::clamp(t, 0.0, 1.0);
}

double wheel_rotation_at(double from_angle, double to_angle, double t) {
  // Example: at t = 0.5, (1 − 0.5)^3.4 ≈ 0.095, so the wheel has covered about 90% of its turn
  // halfway through the show.
  return from_angle + (to_angle - from_angle) * (1.0 - std::pow(1.0 - t, 3.4));
}

MachineSubsteps machine_substeps(float dt) {
  MachineSubsteps s;
  // Example: dt = 1/60 s gives ceil(2.5) = 3 sub-steps of 1/180 s. dt = 0.5 s gives 75, which is
  // clamped to 10 steps capped at 1/90 s each, so only about 0.11 s of a long frame is simulated.
  s.count = std::clamp(static_cast<int>(std::ceil(150.0f * dt)), 1, 10);
  s.step = std::min(dt / static_cast<float>(s.count), 1.0f / 90.0f);
  return s;
}

SoundKind press_end_sound(const std::string& press_prize_name, std::size_t press_record_count,
                          bool no_repeat) {
  if (press_prize_name.empty() && press_record_count == 1 && !no_repeat) return SoundKind::Win;
  return SoundKind::Jackpot;
}

DrawRecord draw_record(const DrawList& list, const App& app, const std::string& winner,
                       const LocalTime& time) {
  DrawRecord r;
  r.time = record_time_text(time);
  r.list_name = list.name;
  r.prize_name = app.press.prize_name;
  r.winner = winner;
  r.prize = app.press.prize_text;
  r.list_id = list.id;
  r.prize_id = app.press.prize_id;
  r.voided = false;
  // A new record starts unvoided. overlay_action's Redraw later marks the press's last record as
  // voided.
  r.in_round = true;
  return r;
}

// ---- the operations ----
namespace {

bool machine_mode(const App& app) {
  const DrawList* list = current_list(app.data);
  return list && list->mode == ListMode::Machine;
}

// The show ends in this frame's advance_show.
void end_show_now(App& app, Spinning& s) {
  s.started = app.now - s.duration;
  fade_out_all(app.audio);
}

StagePoint rect_min(const ViewRect& r) { return StagePoint(r.x0, r.y0); }
StagePoint rect_max(const ViewRect& r) { return StagePoint(r.x1, r.y1); }

}  // namespace

void reveal_all(App& app) {
  // `rush` is set before the phase is checked, so the draws still to come in this press also run
  // without pauses or small sounds. A running pause ends in this frame.
  app.press.rush = true;
  if (auto* s = std::get_if<Spinning>(&app.phase)) {
    end_show_now(app, *s);
  } else if (auto* w = std::get_if<Waiting>(&app.phase)) {
    w->next_at = app.now;
  }
}

void overlay_action(App& app, OverlayAction action) {
  switch (action) {
    case OverlayAction::DrawAgain:
      close_results(app);
      press_start(app);
      return;
    case OverlayAction::Close:
      close_results(app);
      return;
    case OverlayAction::Redraw:
      break;
  }
  // Redraw voids the press's last record and saves at once, before the replacement draw is made.
  if (app.press.records.empty()) return;
  const std::size_t last = app.press.records.back();
  // The records were changed meanwhile: nothing left to replace.
  if (last >= app.data.records.size()) return;
  app.data.records[last].voided = true;
  save_now(app);
  clear_celebration(app.celebration);
  fade_out_all(app.audio);
  app.phase = Idle{};
  DrawList* list = current_list(app.data);
  if (!list) return;
  // Exactly one replacement for the same prize, whatever the list's own rule.
  const std::uint32_t per_press = list->per_press;
  const bool whole_prize = list->whole_prize;
  // The list's rule is overridden only while press_start plans and makes the first draw. It is
  // restored afterwards, even when the plan was refused, so later presses follow the list's own
  // setting.
  list->per_press = 1;
  list->whole_prize = false;
  press_start(app);
  list = current_list(app.data);
  if (list) {
    list->per_press = per_press;
    list->whole_prize = whole_prize;
  }
}

void advance_show(App& app, const ViewRect& stage) {
  double t = 0.0;
  bool cell_changed = false;
  // Progress is computed only while Spinning. Otherwise t stays 0 and finish_draw is not reached
  // from here.
  if (auto* s = std::get_if<Spinning>(&app.phase)) {
    t = show_progress(app.now, s->started, s->duration);
    if (!s->machine) {
      app.wheel.rotation = wheel_rotation_at(s->from_angle, s->to_angle, t);
      const auto cell =
          static_cast<std::ptrdiff_t>(pointer_cell(app.wheel.cells, app.wheel.rotation));
      // A tick is due only when the pointer moves into another cell after the first frame.
      cell_changed = s->pointer_cell != -1 && s->pointer_cell != cell;
      s->pointer_cell = cell;
    } else if (t >= kMachineRevealAt && !s->revealed) {
      s->revealed = true;
      remove_machine_ball(app.machine.sim, s->winner);
      if (!app.press.rush) play_sound(app.audio, SoundKind::Pop, 0.9f);
    }
  }

  // The physics runs on every frame in machine mode, even when idle. The balls mix only while a
  // machine show has not yet revealed its winner.
  if (machine_mode(app)) {
    const auto* s = std::get_if<Spinning>(&app.phase);
    const bool mixing = s && s->machine && !s->revealed;
    const MachineSubsteps sub = machine_substeps(app.dt);
    for (int i = 0; i < sub.count; ++i) step_machine(app.machine.sim, sub.step, mixing);
    const std::int32_t hits = app.machine.sim.bounces;
    // Bounces are reset every frame, so a knock sounds only for hits made in this frame.
    app.machine.sim.bounces = 0;
    if (hits != 0 && mixing && app.now - app.press.last_click_at > kBallClickGap &&
        !app.press.rush) {
      app.press.last_click_at = app.now;
      // The top 24 bits scaled by 2^-24 give u in [0, 1), so the knock's volume varies from 0.25
      // up to 0.55.
      const float u = static_cast<float>(random_u64() >> 40) * (1.0f / 16777216.0f);
      play_sound(app.audio, SoundKind::Ball, 0.25f + 0.3f * u);
    }
  }

  // Ticks and knocks share last_click_at, so a knock also holds back the next tick for kTickGap.
  if (cell_changed && !app.press.rush && app.now - app.press.last_click_at > kTickGap) {
    app.press.last_click_at = app.now;
    app.wheel.last_tick_at = app.now;
    play_sound(app.audio, SoundKind::Tick, 0.55f);
  }

  // This is also reached on the frame right after a reveal or a skip, because those move `started`
  // back so that t becomes 1.
  if (std::holds_alternative<Spinning>(app.phase) && t >= 1.0) finish_draw(app, stage);
}

void finish_draw(App& app, const ViewRect& stage) {
  auto* running = std::get_if<Spinning>(&app.phase);
  if (!running) return;
  // The show is moved out first because assigning the phase destroys the Spinning value it lives
  // in.
  const Spinning show = std::move(*running);
  app.phase = Idle{};

  if (show.machine) {
    app.machine.winner = show.winner;
  } else {
    // The draw's own cell lights up, not whichever the rounding of the
    // landing's angle may leave under the pointer.
    app.wheel.rotation = wheel_rest_in_cell(app.wheel.cells, show.winner_cell, show.to_angle);
    // A winner_cell outside the cells falls back to whichever cell is under the pointer once the
    // wheel is at rest.
    app.wheel.highlighted_cell = show.winner_cell < app.wheel.cells.size()
                                     ? show.winner_cell
                                     : pointer_cell(app.wheel.cells, app.wheel.rotation);
  }

  bool no_repeat = false;
  if (const DrawList* list = current_list(app.data)) {
    no_repeat = list->no_repeat;
    DrawRecord record = draw_record(*list, app, show.winner, platform().local_time());
    // The index is pushed before the record itself, so it equals the record's position. Redraw
    // reads it back later.
    app.press.records.push_back(app.data.records.size());
    app.data.records.push_back(std::move(record));
  }
  // Every draw is saved at once, not only at the end of the press.
  if (app.press.remaining > 0) --app.press.remaining;
  save_now(app);
  refresh_pot_after_draw(app);

  // Example: a press of 3 without rush. The first draw leaves 2, giving a small burst, Win and a
  // pause of kDrawPause. The third draw leaves 0, giving the big burst, the end sound and the
  // results.
  if (app.press.remaining > 0) {
    if (!app.press.rush) {
      burst_celebration(app.celebration, rect_min(stage), rect_max(stage), false);
      play_sound(app.audio, SoundKind::Win, 0.55f);
    }
    app.phase = Waiting{app.now + (app.press.rush ? 0.0 : kDrawPause)};
    return;
  }
  burst_celebration(app.celebration, rect_min(stage), rect_max(stage), true);
  play_sound(app.audio, press_end_sound(app.press.prize_name, app.press.records.size(), no_repeat),
             0.9f);
  app.press.remaining = 0;
  app.press.rush = false;
  app.phase = ResultsShown{app.now + kResultsDelay};
}

void run_stage_actions(App& app, const StageClicks& clicks, const ViewRect& stage) {
  // An overlay button takes precedence over a start press in the same frame.
  if (clicks.overlay)
    overlay_action(app, *clicks.overlay);
  else if (clicks.start)
    stage_start_press(app);
  advance_show(app, stage);
  // The due draw starts after advance_show, so a pause ended by reveal_all or a start press leads
  // to the next draw within the same frame.
  if (const auto* w = std::get_if<Waiting>(&app.phase); w && app.now >= w->next_at) draw_one(app);
}

}  // namespace kv
