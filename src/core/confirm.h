// The step before a list action that destroys or replaces data: the user is
// asked first, and only an explicit yes carries the action out.
//
// Desktop: the system's message box answers before `confirm_then_apply`
// returns. Mobile: the question waits in the App and the frame shows an
// in-window box (app/confirm_box.h) until it is answered.
#pragma once

#include <cstdint>
#include <string>

#include "model/press.h"

namespace kv {

struct App;

// The question waiting for the in-window box (mobile layout only).
struct PendingConfirm {
  std::string message;
  ConfirmAction action = ConfirmAction::DeleteList;
  std::uint32_t value = 0;  // the rank id for RemovePrize; unused by the others
};

// Asks `message`; on yes carries out `action` with `value`. A question still
// waiting in the mobile layout is replaced.
void confirm_then_apply(App& app, std::string message, ConfirmAction action, std::uint32_t value);

// Carries out a confirmed list action on the current list, then refreshes the
// pot and schedules the save.
void apply_confirmed_action(App& app, ConfirmAction action, std::uint32_t value);

// The title of the desktop message box.
inline constexpr const char* kConfirmTitle = "Korvane-Ruvella";

}  // namespace kv
