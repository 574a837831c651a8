// An ImGui context without a renderer for painting tests: a built font atlas,
// a display, and one frame open at a time.
#pragma once

#include <imgui.h>

#include "imgui_headless.h"
#include "stage/glyph_cache.h"

namespace kv::testing_headless {

class HeadlessImGui {
 public:
  HeadlessImGui() {
    create_headless_context();
    ImGui::NewFrame();
  }
  ~HeadlessImGui() {
    ImGui::Render();
    ImGui::DestroyContext();
  }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  // Ends the frame and opens the next one.
  void next_frame() {
    ImGui::Render();
    ImGui::NewFrame();
  }
  // A draw list that starts empty for each test.
  ImDrawList* list() { return ImGui::GetBackgroundDrawList(); }
};

// A headless context for whole stage views, their text going to a glyph
// backend that keeps no textures; undone by `end_headless_stage`.
inline void start_headless_stage() {
  create_headless_context();
  set_glyph_texture_backend(make_null_glyph_backend());
}
inline void end_headless_stage() {
  shutdown_stage_glyphs();
  ImGui::DestroyContext();
}

// One frame of a stage view painted by `paint(draw_list)` in an undecorated
// panel over the whole 1280 x 820 display, the mouse at `mouse` and the
// primary button held when `down`; returns what `paint` returns.
template <class Paint>
auto stage_view_frame(ImVec2 mouse, bool down, Paint&& paint) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = mouse;
  io.MouseDown[0] = down;
  return frame_in_window("stage", ImVec2(1280, 820),
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings,
                         [&] { return paint(ImGui::GetWindowDrawList()); });
}

}  // namespace kv::testing_headless
