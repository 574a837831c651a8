// A headless App for driving one editing tab frame by frame: an ImGui context
// with a built font atlas and no renderer, the fake platform, a data folder of
// its own, and clicks and typing where the tab drew its controls.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app_headless.h"
#include "core/app.h"
#include "core/launch.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {

class TabFrames : public testing_headless::HeadlessAppTest {
 protected:
  static constexpr int kEnterKey = 13;

  TabFrames() : HeadlessAppTest({.folder = "kv-tab-test-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
    create_app_from("Korvane-Ruvella資料.dat");
    app->now = 100.0;
  }

  std::string file(const std::string& name) const { return dir.file(name); }

  // One frame of the tab alone in a plain window.
  virtual void draw_tab() = 0;
  // Forgets what was recorded of the controls before a frame.
  virtual void clear_recorded() = 0;
  // The rectangle of a control drawn in the last frame, or null.
  virtual const std::array<float, 4>* rect(const std::string& name) = 0;

  void frame() {
    clear_recorded();
    testing_headless::frame_in_window("tab", ImVec2(width, 800), ImGuiWindowFlags_NoSavedSettings,
                                      [&] { draw_tab(); });
  }

  bool shown(const std::string& name) {
    frame();
    return rect(name) != nullptr;
  }

  // Hover, press, release, as a user clicks; `ctrl` held during the press.
  void click(const std::string& name, bool ctrl = false) {
    frame();
    const std::array<float, 4>* r = rect(name);
    ASSERT_NE(r, nullptr) << name << " is not on screen";
    testing_headless::click_frames(
        testing_headless::centre_of(*r), [&] { frame(); }, ctrl);
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
  }

  // Types `text` into the focused field, replacing what it held, then Enter.
  void type(const std::string& text) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddInputCharactersUTF8(text.c_str());
    frame();
    io.KeysDown[kEnterKey] = true;
    frame();
    io.KeysDown[kEnterKey] = false;
    frame();
  }

  // A drag value turned into a text field by ctrl+click, then typed into.
  void type_into_drag(const std::string& name, const std::string& text) {
    click(name, true);
    ImGui::GetIO().KeyCtrl = false;
    // ctrl+click selects the whole value, so the typed text replaces it.
    type(text);
  }

  int data_writes() { return fake->calls["replace_file"]; }

  float width = 460.0f;
};

}  // namespace kv
