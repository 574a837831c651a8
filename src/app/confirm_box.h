// The in-window box of the confirm step (core/confirm.h): the mobile layout's
// question, and the desktop's when no system box could be shown.
#pragma once

namespace kv {

struct App;

// The answer of the in-window box within one frame.
enum class ConfirmAnswer { None, Confirmed, Cancelled };

// The box, shown by the frame while a question waits.
void confirm_window_ui(App& app);

// The in-window box's id.
inline constexpr const char* kConfirmBoxId = "##confirm";

}  // namespace kv
