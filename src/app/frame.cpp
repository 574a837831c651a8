// The frame: clock, notice expiry, debounced save, dropped files, keys, the
// panels, the import window, the repaint request and the screenshot run.
#include "app/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "app/confirm_box.h"
#include "app/import_window.h"
#include "app/panels.h"
#include "core/confirm.h"
#include "core/import.h"
#include "core/press.h"
#include "mobile/field_editor.h"
#include "mobile/mobile_page.h"
#include "platform/platform.h"
#include "ui/fonts.h"

namespace kv {

namespace {

void advance_clock(App& app, const FrameInput& input) {
  double previous = app.now;
  if (app.launch.shot) {
    if (!app.shot.frozen) app.now = app.shot.frame / kShotFps;
  } else {
    app.now = input.time;
  }
  app.dt = static_cast<float>(std::min(0.1, std::max(0.0, app.now - previous)));
}

void desktop_keys(App& app, const FrameInput& input) {
  if (input.f11_presses > 0) {
    app.ui.fullscreen = !app.ui.fullscreen;
    app.window.fullscreen = app.ui.fullscreen;
  }
  // A text field being edited keeps Space and Escape.
  if (ImGui::GetIO().WantTextInput) return;
  if (app.importing.dialog) {
    // Escape closes an open combo list of the dialog first, then the dialog,
    // which imports nothing; Space never reaches the draw behind it.
    if (input.escape_pressed) {
      if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId))
        ImGui::ClosePopupsExceptModals();
      else
        app.importing.dialog.reset();
    }
    return;
  }
  // A question waiting in the window keeps them too.
  if (app.pending_confirm) return;
  if (input.space_pressed) stage_start_press(app);
  if (input.escape_pressed) {
    if (std::holds_alternative<ResultsShown>(app.phase)) {
      close_results(app);
    } else if (app.ui.fullscreen) {
      app.ui.fullscreen = false;
      app.window.fullscreen = false;
    }
  }
}

void mobile_keys(App& app, const FrameInput& input) {
  if (!input.back_pressed && !input.escape_pressed) return;
  // The back key answers nothing: the waiting question is dropped unanswered.
  if (app.pending_confirm) {
    app.pending_confirm.reset();
  } else if (app.importing.dialog) {
    app.importing.dialog.reset();
  } else if (app.ui.field_edit) {
    app.ui.field_edit.reset();  // cancels the edit; the page stays
  } else if (app.ui.settings_page) {
    app.ui.settings_page = false;
  } else if (std::holds_alternative<ResultsShown>(app.phase)) {
    close_results(app);
  } else if (app.ui.fullscreen) {
    app.ui.fullscreen = false;
  }
}

void ask_repaint(App& app) {
  if (something_moves(app)) {
    app.window.request_repaint(0.0);
    return;
  }
  // The frame that finds the read done opens the dialog, in the background too.
  if (import_reading(app)) {
    app.window.request_repaint(0.05);
    return;
  }
  bool unfocused = app.ui.window_focus && !*app.ui.window_focus;
  app.window.request_repaint(unfocused ? 0.25 : 0.05);
}

}  // namespace

void update(App& app, const FrameInput& input) {
  app.ui.window_focus = input.focused;
  advance_clock(app, input);
  // Before the notice expires: a long read keeps its notice up.
  poll_import_read(app);

  start_notice_time(app);
  if (app.notice.text && app.now > app.notice.until) app.notice.text.reset();

  if (app.save.at != app.ui.glyphs_seen_save_at) {
    if (app.save.at) note_data_text(app);
    app.ui.glyphs_seen_save_at = app.save.at;
  }
  take_save_outcome(app);
  if (app.save.at && app.now >= *app.save.at) save_now(app);

  if (!input.dropped.empty() && !input.dropped.front().empty() &&
      std::holds_alternative<Idle>(app.phase))
    handle_dropped_file(app, input.dropped.front());

  if (mobile_layout())
    mobile_keys(app, input);
  else
    desktop_keys(app, input);

  layout_panels(app);
  show_import_dialog(app);
  if (mobile_layout()) mobile_field_edit_ui(app);
  confirm_window_ui(app);
  ask_repaint(app);
  if (app.launch.shot) screenshot_steps(app);
}

void schedule_repaint(App& app) {
  bool fast = something_moves(app) || app.launch.shot.has_value();
  app.window.request_repaint(fast ? 0.016 : 0.25);
}

void on_exit(App& app) {
  finish_save(app);
  if (!app.save.at) return;
  // The last save is written before the program ends, not beside it.
  app.save.background = false;
  Status s = save_now(app);
  // The notice save_now sets can no longer be seen.
  if (!s.ok())
    platform().message_box(kConfirmTitle,
                           "關閉前存檔失敗（" + s.error().message + "），最後的變更沒有存到。");
}

void on_session_end(App& app) {
  finish_save(app);
  if (!app.save.at) return;
  const bool background = std::exchange(app.save.background, false);
  save_now(app);
  app.save.background = background;  // the session's end may yet be called off
}

}  // namespace kv
