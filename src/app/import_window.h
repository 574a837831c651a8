// The window "匯入名單" of the import dialog (panels/import_dialog.h) over the
// App's preview (core/import.h).
#pragma once

namespace kv {

struct App;

// The window for this frame while the dialog is open; drops the preview once
// the dialog is done.
void show_import_dialog(App& app);

}  // namespace kv
