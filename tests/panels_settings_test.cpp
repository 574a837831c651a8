// The settings tab: the volume shown as a whole percentage, values stored
// through the sliders and the checkbox, and the debounced save they schedule.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <optional>
#include <string>

#include "item_recorder.h"
#include "panels/settings_tab.h"
#include "panels_tab_frames.h"

namespace kv {
namespace {

class SettingsTab : public TabFrames {
 protected:
  void SetUp() override {
    TabFrames::SetUp();
    items.emplace();
    app->data.volume = 0.7049f;
    app->data.spin_seconds = 6.0f;
    app->data.big_text = false;
    app->save.at.reset();
  }
  void TearDown() override {
    items.reset();
    TabFrames::TearDown();
  }
  void draw_tab() override { settings_tab_ui(*app); }
  void clear_recorded() override { items->clear(); }
  // The controls by the names the tests use.
  const std::array<float, 4>* rect(const std::string& name) override {
    static const std::map<std::string, std::string> kLabels = {
        {"volume", "##volume"},
        {"spin", "##spin"},
        {"big_text", "字放大（投影、電視用）"},
        {"preview/win", "試聽：中選"},
        {"preview/jackpot", "試聽：大獎"}};
    auto it = kLabels.find(name);
    return it == kLabels.end() ? nullptr : items->find(it->second);
  }

  // Frames with the clock moving on and no input.
  void idle_frames(int n) {
    for (int i = 0; i < n; ++i) {
      app->now += 0.1;
      frame();
    }
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
};

TEST_F(SettingsTab, VolumeShowsAsAPercentageAndStaysAsStoredUntilMoved) {
  idle_frames(3);
  EXPECT_EQ(app->data.volume, 0.7049f);
  EXPECT_FALSE(app->save.at);

  // Ctrl+click turns the slider into a text field holding what it shows.
  click("volume", true);
  ImGui::GetIO().KeyCtrl = false;
  EXPECT_STREQ(GImGui->InputTextState.TextA.Data, "70");
  type("");  // Enter on the shown value
  EXPECT_EQ(app->data.volume, 0.7049f);
  EXPECT_FALSE(app->save.at);
}

TEST_F(SettingsTab, SlidersStoreTheirValues) {
  type_into_drag("volume", "37");
  EXPECT_EQ(app->data.volume, 0.37f);  // 37 / 100, not rounded again

  struct Case {
    const char* typed;
    float want;
  } spins[] = {{"7.3", 7.5f}, {"30", 20.0f}, {"1", 2.0f}, {"12", 12.0f}};
  for (const auto& c : spins) {
    type_into_drag("spin", c.typed);
    EXPECT_EQ(app->data.spin_seconds, c.want) << c.typed;
  }

  // A click on the slider's track moves it there: its middle is 50.
  click("volume");
  EXPECT_EQ(app->data.volume, 0.5f);
}

TEST_F(SettingsTab, EachChangeSchedulesTheSaveOnce) {
  for (const char* control : {"volume", "big_text"}) {
    app->save.at.reset();
    app->now = 100.0;
    if (std::string(control) == "volume")
      type_into_drag(control, "12");
    else
      click(control);
    ASSERT_TRUE(app->save.at) << control;
    const double scheduled = *app->save.at;
    EXPECT_NEAR(scheduled, 100.8, 1e-9) << control;
    idle_frames(5);  // nothing changes: the save keeps its time
    EXPECT_EQ(*app->save.at, scheduled) << control;
  }
  EXPECT_EQ(app->data.volume, 0.12f);
  EXPECT_TRUE(app->data.big_text);
}

}  // namespace
}  // namespace kv
