// An ImGui context without a renderer for painting tests: a built font atlas,
// a display, and one frame open at a time.
#pragma once

#include <imgui.h>

namespace kv::testing_headless {

class HeadlessImGui {
 public:
  HeadlessImGui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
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

}  // namespace kv::testing_headless
