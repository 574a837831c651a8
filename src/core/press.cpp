// The App's press operations: thin wrappers over the model's decisions that
// read and write the App's fields, play sounds and set notices.
#include "core/press.h"

#include "core/celebration.h"
#include "machine/wheel_cells.h"
#include "model/pot.h"
#include "model/press.h"
#include "model/wheel.h"

namespace kv {

// Refreshes the pot before choosing so the winner is picked from the list as it stands now.
// `first` is read before any record is added, so it is true only for the opening draw of a press;
// only that draw can return to Idle, and only it plays the drum.
void draw_one(App& app) {
  refresh_pot(app);
  bool first = app.press.records.empty();
  std::optional<std::size_t> winner = choose_winner(app.derived.pot);
  // An empty pot ends the press. With nothing drawn yet the stage goes back to Idle; otherwise the
  // winners already drawn are shown after kResultsDelay.
  if (!winner) {
    app.press.remaining = 0;
    app.press.rush = false;
    if (first)
      app.phase = Idle{};
    else
      app.phase = ResultsShown{app.now + kResultsDelay};
    return;
  }
  const Entry& w = app.derived.pot[*winner];
  double duration = show_duration(app.data.spin_seconds, app.press.rush, first);
  const DrawList* list = current_list(app.data);
  Spinning s;
  s.winner = w.name;
  s.started = app.now;
  s.duration = duration;
  // -1 means no cell has been under the pointer yet, so advance_show plays no tick on the show's
  // first frame and only records the cell.
  s.pointer_cell = -1;
  if (list && list->mode == ListMode::Machine) {
    s.machine = true;
  } else {
    // The cells are rebuilt for this draw, and the landing starts from the wheel's current
    // rotation, so the wheel goes on from where the last show left it.
    WheelDrawCells cells = wheel_cells_for_draw(app.derived.pot, *winner);
    app.wheel.cells = std::move(cells.cells);
    WheelLanding landing =
        wheel_landing(app.wheel.cells, cells.winner_cell, app.wheel.rotation, duration);
    s.from_angle = landing.from_angle;
    s.to_angle = landing.to_angle;
    s.winner_cell = cells.winner_cell;
  }
  app.phase = std::move(s);
  if (first) play_sound(app.audio, SoundKind::Drum, 0.8f);
}

void press_start(App& app) {
  // A press is ignored while the import dialog is open or while a show or the pause between draws
  // is running.
  if (app.importing.dialog) return;
  if (std::holds_alternative<Spinning>(app.phase) || std::holds_alternative<Waiting>(app.phase))
    return;
  clear_celebration(app.celebration);
  fade_out_all(app.audio);
  app.phase = Idle{};
  refresh_pot(app);
  PressPlan plan = plan_press(app.data, app.derived.entries.size(), app.derived.pot.size());
  if (plan.count == 0) {
    set_notice(app, plan.notice);
    return;
  }
  // The last press's records are cleared only after the plan allows a draw, so a refused press
  // leaves them in place.
  app.press.records.clear();
  app.press.prize_id = plan.prize_id;
  app.press.prize_name = plan.prize_name;
  app.press.prize_text = plan.prize_text;
  app.press.rush = false;
  app.press.remaining = plan.count;
  draw_one(app);
}

void close_results(App& app) {
  clear_celebration(app.celebration);
  fade_out_all(app.audio);
  app.phase = Idle{};
  move_to_next_open_rank(app.data);
  refresh_pot(app);
  mark_dirty(app);
}

void stage_start_press(App& app) {
  if (std::holds_alternative<Idle>(app.phase)) {
    press_start(app);
  } else if (auto* s = std::get_if<Spinning>(&app.phase)) {
    // Moving `started` back by the duration makes the next advance_show see the show as complete,
    // so a second press skips straight to the result.
    s->started = app.now - s->duration;
    fade_out_all(app.audio);
  } else if (auto* w = std::get_if<Waiting>(&app.phase)) {
    w->next_at = app.now;
  } else if (auto* r = std::get_if<ResultsShown>(&app.phase)) {
    // A press that arrives within kResultsCloseGuard of the results appearing does nothing. After
    // that it closes the results and starts the next press in one step.
    if (app.now > r->since + kResultsCloseGuard) {
      close_results(app);
      press_start(app);
    }
  }
}

}  // namespace kv
