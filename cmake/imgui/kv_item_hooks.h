// The receiver of ImGui's item hooks (IMGUI_ENABLE_TEST_ENGINE): every item's
// rectangle as it is added, and the label and status of the widgets that
// report them. A test installs one on its context (`TestEngine`, with
// `TestEngineHookItems` set); the program installs none.
#pragma once

#include "imgui.h"

struct ImRect;

class KvItemHooks {
 public:
  virtual ~KvItemHooks() = default;
  virtual void item_add(const ImRect& bb, ImGuiID id) = 0;
  virtual void item_info(ImGuiID id, const char* label, int status_flags) = 0;
};
