// ImGui without a window or a renderer, for the test programs that link it:
// a context with a built font atlas, one frame of a body in a plain window,
// and clicks as a user makes them.
#pragma once

#include <imgui.h>

#include <array>
#include <type_traits>
#include <utility>

namespace kv::testing_headless {

// Creates the current ImGui context with a display of `display` and a built
// font atlas, so that frames can be started with no renderer behind them.
inline ImGuiIO& create_headless_context(ImVec2 display = ImVec2(1280, 820),
                                        float delta_time = 1.0f / 60.0f) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display;
  io.DeltaTime = delta_time;
  // Test programs run side by side in one folder: an imgui.ini that one writes
  // while another reads it makes ImGui read past the end of an empty file.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  return io;
}

// One whole frame with `body` drawn in a window named `name` of `size` at the
// top left; returns what `body` returns.
template <class Body>
auto frame_in_window(const char* name, ImVec2 size, ImGuiWindowFlags flags, Body&& body) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin(name, nullptr, flags);
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    ImGui::End();
    ImGui::Render();
  } else {
    auto result = body();
    ImGui::End();
    ImGui::Render();
    return result;
  }
}

// The middle of a control's rectangle {x0, y0, x1, y1}.
inline ImVec2 centre_of(const std::array<float, 4>& r) {
  return ImVec2((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
}

// A primary click at `at` as a user makes it: a frame hovering, a frame with
// the button down (Ctrl held when `ctrl`), a frame after the release. Returns
// what the last `frame()` returned. The mouse stays where it is.
template <class Frame>
auto click_frames(ImVec2 at, Frame&& frame, bool ctrl = false) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  frame();
  io.MouseDown[0] = true;
  io.KeyCtrl = ctrl;
  frame();
  io.MouseDown[0] = false;
  io.KeyCtrl = false;
  return frame();
}

}  // namespace kv::testing_headless
