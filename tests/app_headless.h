// A headless App for frame-by-frame tests, for the test programs that link the
// App: the fake platform with a data folder of the test's own, an ImGui context
// with a built font atlas and no renderer, and the App made as the program
// makes it but with no fonts loaded and no audio started.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/frame.h"
#include "core/launch.h"
#include "imgui_headless.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kv::testing_headless {

// What differs between the App fixtures.
struct HeadlessAppSetup {
  // Start of the data folder's name, one per test program.
  const char* folder = "kv-app-";
  ImVec2 display = ImVec2(1280, 820);
  float delta_time = 1.0f / 60.0f;
  // The layout the App starts in; the desktop one is restored after the test.
  bool mobile = false;
};

class HeadlessAppTest : public ::testing::Test {
 protected:
  explicit HeadlessAppTest(HeadlessAppSetup setup) : dir(setup.folder), setup_(setup) {}

  void SetUp() override {
    fake->app_data = dir.str();
    fake->exe_path = dir.file("Korvane-Ruvella");
    // The developer's own theme variable must not colour the test.
    fake->env_values["KV_THEME"] = std::nullopt;
    create_headless_context(setup_.display, setup_.delta_time);
    set_mobile_layout(setup_.mobile);
  }
  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
    set_mobile_layout(false);
  }

  // Makes `app` with its data file `data_name` in the test's folder.
  void create_app_from(const std::string& data_name, LaunchOptions launch = {}) {
    CreationContext ctx;
    ctx.load_fonts = false;
    ctx.start_audio = false;
    app = create_app(ctx, std::move(launch), dir.file(data_name));
  }

  // One App frame with `input`: the window requests of the last frame
  // cleared, the repaint scheduled first when `schedule` (as the runner
  // does), the App updated.
  void app_frame(const FrameInput& input, bool schedule = false) {
    ImGui::NewFrame();
    app->window = WindowRequests{};
    if (schedule) schedule_repaint(*app);
    update(*app, input);
    ImGui::Render();
  }

  ScopedFakePlatform fake;
  test_support::TempDir dir;
  std::unique_ptr<App> app;

 private:
  HeadlessAppSetup setup_;
};

}  // namespace kv::testing_headless
