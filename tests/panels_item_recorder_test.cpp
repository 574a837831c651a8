// The recorder the panels' tests read texts with: what it reads back from a
// frame must be the text as drawn, spaces included.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "imgui_headless.h"
#include "item_recorder.h"

namespace kv {
namespace {

using testing_headless::ItemRecorder;

TEST(ItemRecorderTexts, SpacesCountInWhatWasShown) {
  testing_headless::create_headless_context();
  auto frame = [] {
    testing_headless::frame_in_window("t", ImVec2(600, 300), ImGuiWindowFlags_NoSavedSettings, [] {
      ImGui::TextUnformatted("共 3 筆，作廢 0 筆");
      ImGui::TextUnformatted("a  b");
      ImGui::TextUnformatted("1　王小明");
    });
  };
  struct Case {
    const char* text;
    bool shown;
    bool line;
  } cases[] = {
      {"共 3 筆，作廢 0 筆", true, true},
      {"3 筆", true, false},
      {"共3筆，作廢0筆", false, false},
      {"共  3 筆，作廢 0 筆", false, false},
      {"共 3 筆，作廢 0 筆 ", false, false},  // no space was drawn after it
      {"a  b", true, true},
      {"a b", false, false},
      {"ab", false, false},
      {"1　王小明", true, true},
      {"1 王小明", false, false},  // a space is not a full-width one
  };
  // Twice: a second recorder on the same font reads spaces as the first did.
  for (int round = 0; round < 2; ++round) {
    const ItemRecorder items;
    frame();
    for (const Case& c : cases) {
      EXPECT_EQ(items.shown_text(c.text), c.shown) << c.text << " round " << round;
      EXPECT_EQ(items.shown_line(c.text), c.line) << c.text << " round " << round;
    }
  }
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace kv
