// The per-thread current ImGui context named in kv_imconfig.h.
#include "imgui.h"

thread_local constinit ImGuiContext* kv_imgui_current_context = nullptr;
