#include "panels/tabs.h"

#include <imgui.h>

#include <variant>

#include "panels/list_tab.h"
#include "panels/records_tab.h"
#include "panels/rules_tab.h"
#include "panels/settings_tab.h"

namespace kv {

bool tab_contents_enabled(const App& app) {
  // Every tab number from 3 up shows the settings tab ("--tab" can give any).
  return std::holds_alternative<Idle>(app.phase) || app.ui.tab >= 3;
}

void tab_contents_ui(App& app) {
  bool enabled = tab_contents_enabled(app);
  ImGui::BeginDisabled(!enabled);
  switch (app.ui.tab) {
    case 0:
      list_tab_ui(app);
      break;
    case 1:
      rules_tab_ui(app);
      break;
    case 2:
      records_tab_ui(app);
      break;
    default:
      settings_tab_ui(app);
      break;
  }
  ImGui::EndDisabled();
}

}  // namespace kv
