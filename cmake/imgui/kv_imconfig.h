// Our build options for Dear ImGui, seen by ImGui itself and by every file that
// includes imgui.h (the kv_imgui target passes IMGUI_USER_CONFIG).
#pragma once

// Names in CJK Extension B and beyond lie outside the 16-bit range.
#define IMGUI_USE_WCHAR32

// A stage full of meshes and large CJK text passes 65,536 vertices easily.
#define ImDrawIdx unsigned int

#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS

// The font atlas is built on a worker thread while the GUI thread draws: with a
// per-thread current context, ImGui's allocation counters stay on their own
// thread (the worker has no context at all).
struct ImGuiContext;
extern thread_local constinit ImGuiContext* kv_imgui_current_context;
#define GImGui kv_imgui_current_context

// Marks our own build (the packaged libimgui.a has none of the above).
#define KV_IMGUI_OWN_BUILD 1

// Item hooks for the tests' recorder of where each control was drawn (see
// kv_item_hooks.h). ImGui calls them only while a context's
// TestEngineHookItems is set, which the program never does: there each item
// costs one flag test.
#define IMGUI_ENABLE_TEST_ENGINE
