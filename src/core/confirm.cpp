// The confirm step and the App's side of the confirmed list actions.
#include "core/confirm.h"

#include <utility>

#include "core/app.h"
#include "core/launch.h"
#include "platform/platform.h"

namespace kv {

void apply_confirmed_action(App& app, ConfirmAction action, std::uint32_t value) {
  // The action may remove the current list: nothing of the list is held across
  // it, everything after reads the list afresh.
  ListActionEffects fx = apply_list_action(app.data, action, value, app.ui.records_all_lists);
  if (fx.clear_press_records) app.press.records.clear();
  bool saved = true;
  if (fx.save_now) saved = save_now(app).ok();
  // A failed save keeps its own notice: the change is still only in memory.
  if (fx.notice && saved) set_notice(app, *fx.notice);
  refresh_pot(app);
  mark_dirty(app);
}

void confirm_then_apply(App& app, std::string message, ConfirmAction action, std::uint32_t value) {
  if (mobile_layout()) {
    app.pending_confirm = PendingConfirm{std::move(message), action, value};
    return;
  }
  switch (platform().confirm_box(kConfirmTitle, message)) {
    case BoxAnswer::Yes:
      apply_confirmed_action(app, action, value);
      break;
    case BoxAnswer::No:
      break;
    case BoxAnswer::NotShown:
      // No system box could be shown (no zenity on Linux): ask in the window,
      // as the mobile layout does, rather than act or drop the question unseen.
      app.pending_confirm = PendingConfirm{std::move(message), action, value};
      break;
  }
}

}  // namespace kv
