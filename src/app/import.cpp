// Importing a list into the App.
//
// Sections: sources; applying an import; the dialog's window.
#include "app/import.h"

#include <imgui.h>

#include "app/fonts.h"
#include "app/widgets.h"
#include "import/import_source.h"
#include "model/pot.h"
#include "panels/import_dialog.h"

namespace kv {

// ---- sources ----
namespace {

void open_source(App& app, ImportSourceResult result) {
  if (!result.ok()) {
    set_notice(app, std::move(result.notice));
    return;
  }
  ImportSource& src = *result.source;
  open_import_preview(app, std::move(src.name), std::move(src.text), std::move(src.sheets));
}

}  // namespace

void open_import_preview(App& app, std::string source_name, std::string text,
                         std::vector<Sheet> sheets) {
  // The preview shows the source's own characters: the font atlas needs them.
  note_text(source_name);
  note_text(text);
  for (const auto& sheet : sheets) {
    note_text(sheet.name);
    note_text(sheet.text);
  }
  app.import_dialog =
      make_import_preview(std::move(source_name), std::move(text), std::move(sheets));
}

void handle_dropped_file(App& app, const std::string& path) {
  open_source(app, read_import_source(path));
}

void paste_from_clipboard(App& app) { open_source(app, clipboard_import_text()); }

// ---- applying an import ----
void apply_imported_names(const std::vector<std::string>& entries, bool& open, App& app,
                          std::string_view base) {
  if (draw_running(app.phase) || entries.empty()) return;
  DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  list->text = imported_list_text(base, entries);
  list->use_numbers = false;
  refresh_pot(app);
  mark_dirty(app);
  set_notice(app, "已匯入 " + std::to_string(entries.size()) + " 筆");
  open = false;
}

// ---- the dialog's window ----
void show_import_dialog(App& app) {
  if (!app.import_dialog) return;
  // The preview leaves the App for the frame: an import below rewrites the
  // list while the dialog still reads its entries.
  ImportPreview preview = std::move(*app.import_dialog);
  app.import_dialog.reset();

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
  if (open) app.import_dialog = std::move(preview);
}

}  // namespace kv
