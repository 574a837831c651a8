// The import dialog's window over the App's preview.
#include "app/import_window.h"

#include <imgui.h>

#include <algorithm>

#include "core/app.h"
#include "core/import.h"
#include "model/pot.h"
#include "panels/import_dialog.h"
#include "ui/widgets.h"

namespace kv {

void show_import_dialog(App& app) {
  if (!app.importing.dialog) return;
  // The preview leaves the App for the frame: an import below rewrites the
  // list while the dialog still reads its entries.
  ImportPreview preview = std::move(*app.importing.dialog);
  app.importing.dialog.reset();

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImportDialogFrame frame;
  frame.width = vp->Size.x;
  frame.height = vp->Size.y;
  frame.mobile = mobile_layout();
  frame.combo_width = frame.mobile ? 150.0f : 190.0f;
  frame.can_import = !draw_running(app.phase);

  const float max_height = std::max(vp->Size.y - 60.0f, 1.0f);
  frame.max_window_height = max_height;
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(vp->Size.x, max_height));
  ImGui::SetNextWindowContentSize(ImVec2(import_dialog_content_width(frame.width), 0.0f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_AlwaysAutoResize;
  // The desktop preview shrinks to keep the buttons in view; below its
  // smallest height the body scrolls, as it always does on a phone.
  // Keep the dialog in front of the panels; focusing it while one of its combo
  // lists is open would close that list.
  if (!ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) ImGui::SetNextWindowFocus();

  bool open = true;
  ImportAction action = ImportAction::None;
  // The panels run edge to edge; the dialog, and its combo lists, want a margin.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 10.0f));
  push_window_outline();
  const bool shown = ImGui::Begin("匯入名單###import", nullptr, flags);
  pop_window_outline();
  if (shown) action = import_dialog_ui(frame, preview);
  ImGui::End();
  ImGui::PopStyleVar();

  switch (action) {
    case ImportAction::Replace:
      apply_imported_names(preview.entries, open, app, {});
      break;
    case ImportAction::Append: {
      const DrawList* list = current_list(app.data);
      const std::string base = list ? list->text : std::string();
      apply_imported_names(preview.entries, open, app, base);
      break;
    }
    case ImportAction::Cancel:
      open = false;
      break;
    case ImportAction::None:
      break;
  }
  if (open) app.importing.dialog = std::move(preview);
}

}  // namespace kv
