// A headless App for driving one editing tab frame by frame: an ImGui context
// with a built font atlas and no renderer, the fake platform, a data folder of
// its own, and clicks and typing where the tab drew its controls.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/launch.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {

class TabFrames : public ::testing::Test {
 protected:
  static constexpr int kEnterKey = 13;

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kv-tab-test-" + std::to_string(native_platform().process_id()) + "-" +
            std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    fake->app_data = dir_.string();
    fake->exe_path = file("Korvane-Ruvella");
    fake->env_values["KV_THEME"] = std::nullopt;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 820);
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    set_mobile_layout(false);
    CreationContext ctx;
    ctx.load_fonts = false;
    ctx.start_audio = false;
    app = create_app(ctx, LaunchOptions{}, file("Korvane-Ruvella資料.dat"));
    app->now = 100.0;
  }

  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
    set_mobile_layout(false);
    std::filesystem::remove_all(dir_);
  }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  // One frame of the tab alone in a plain window.
  virtual void draw_tab() = 0;
  // Clears what the tab recorded of its controls before a frame.
  virtual void clear_watch() = 0;
  // The rectangle of a control drawn in the last frame, or null.
  virtual const std::array<float, 4>* rect(const std::string& name) = 0;

  void frame() {
    clear_watch();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 800));
    ImGui::Begin("tab", nullptr, ImGuiWindowFlags_NoSavedSettings);
    draw_tab();
    ImGui::End();
    ImGui::Render();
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
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((r->at(0) + r->at(2)) / 2, (r->at(1) + r->at(3)) / 2);
    frame();
    io.MouseDown[0] = true;
    io.KeyCtrl = ctrl;
    frame();
    io.MouseDown[0] = false;
    io.KeyCtrl = false;
    frame();
    io.MousePos = ImVec2(-1, -1);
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

  ScopedFakePlatform fake;
  std::unique_ptr<App> app;
  float width = 460.0f;

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace kv
