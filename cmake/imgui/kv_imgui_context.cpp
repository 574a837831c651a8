// The per-thread current ImGui context named in kv_imconfig.h, and the item
// hooks of kv_item_hooks.h.
#include "imgui.h"
#include "imgui_internal.h"
#include "kv_item_hooks.h"

// Each thread starts with no current context; constinit makes this a constant initialisation, so
// using it needs no per-thread initialiser.
thread_local constinit ImGuiContext* kv_imgui_current_context = nullptr;

// Does nothing unless a test has put a KvItemHooks in the context's TestEngine; a null TestEngine
// skips the call.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, const ImRect& bb, ImGuiID id) {
  if (auto* hooks = static_cast<KvItemHooks*>(ctx->TestEngine)) hooks->item_add(bb, id);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags flags) {
  if (auto* hooks = static_cast<KvItemHooks*>(ctx->TestEngine)) hooks->item_info(id, label, flags);
}

// Log lines are dropped, and no item has a debug label.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
