// The native windows' input queue in ImGui frames: what a user does between
// two frames reaches the widgets whole and in order.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "imgui_headless.h"
#include "main/input_queue.h"

namespace kv {
namespace {

using testing_headless::create_headless_context;
using testing_headless::frame_in_window;

constexpr int kEnter = 40;  // any index of io.KeysDown: the key map names it
constexpr int kKeyA = 4;
const ImVec2 kButtonAt(60, 40);  // inside the button of the frame below
const ImVec2 kElsewhere(600, 600);

class InputQueueFrames : public ::testing::Test {
 public:
  void SetUp() override {
    create_headless_context();
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnter;
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame of a button and a one-line field that reports Enter; the
  // queue's share goes in first, as the windows give it.
  void frame() {
    queue.feed(ImGui::GetIO());
    frame_in_window("w", ImVec2(800, 700), ImGuiWindowFlags_NoDecoration, [&] {
      ImGui::SetCursorPos(ImVec2(10, 10));
      if (ImGui::Button("start", ImVec2(100, 60))) ++clicks;
      if (focus_field) ImGui::SetKeyboardFocusHere();
      focus_field = false;
      if (ImGui::InputText("field", field, sizeof field, ImGuiInputTextFlags_EnterReturnsTrue))
        submitted.push_back(field);
    });
    ++frames;
  }
  // Frames until nothing waits, and one more.
  void frames_until_done() {
    for (int guard = 0; guard < 50 && queue.waiting(); ++guard) frame();
    frame();
  }
  void tap(ImVec2 at) {
    queue.mouse_button(0, true, at.x, at.y);
    queue.mouse_button(0, false, at.x, at.y);
  }
  void type_key(int key, const char* text) {
    queue.key(key, true, {});
    if (text) queue.text_utf8(text);
    queue.key(key, false, {});
  }

  InputQueue queue;
  int clicks = 0;
  int frames = 0;
  bool focus_field = false;
  char field[64] = "";
  std::vector<std::string> submitted;
};

TEST_F(InputQueueFrames, ClicksWithinOneFrameCountEveryOne) {
  struct Case {
    const char* what;
    std::function<void(InputQueueFrames&)> between_frames;
    int clicks;
  };
  const Case cases[] = {
      {"a tap", [](InputQueueFrames& t) { t.tap(kButtonAt); }, 1},
      {"two taps", [](InputQueueFrames& t) { t.tap(kButtonAt), t.tap(kButtonAt); }, 2},
      // The pointer left before the frame: the tap was on the button.
      {"a tap, then away",
       [](InputQueueFrames& t) {
         t.tap(kButtonAt);
         ImGui::GetIO().MousePos = kElsewhere;
       },
       1},
      {"a tap elsewhere", [](InputQueueFrames& t) { t.tap(kElsewhere); }, 0},
      // A release with no press seen changes nothing.
      {"a lone release",
       [](InputQueueFrames& t) { t.queue.mouse_button(0, false, kButtonAt.x, kButtonAt.y); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    ImGui::GetIO().MousePos = kButtonAt;
    frame();
    c.between_frames(*this);
    frames_until_done();
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(InputQueueFrames, KeysTappedWithinOneFrameCountAndTextKeepsItsPlace) {
  focus_field = true;
  frame();
  frame();
  // "a", then Enter tapped, then "x", all before one frame: Enter submits "a"
  // (the field lets go of the keyboard then), and "x" comes after it.
  type_key(kKeyA, "a");
  type_key(kEnter, nullptr);
  type_key(kKeyA, "x");
  frames_until_done();
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0], "a");
}

TEST_F(InputQueueFrames, TextAndWheelAloneWaitForNothing) {
  focus_field = true;
  frame();
  frame();
  queue.text_utf8("ab");
  queue.text_utf16(0x4E2D);  // 中
  queue.wheel(0.0f, -2.0f);
  queue.feed(ImGui::GetIO());
  EXPECT_FALSE(queue.waiting());
  EXPECT_EQ(ImGui::GetIO().MouseWheel, -2.0f);
  frame();
  EXPECT_STREQ(field, "ab\xE4\xB8\xAD");
}

TEST_F(InputQueueFrames, HeldKeysRepeatWithoutNewChanges) {
  // The system repeats a held key's press: ImGui makes its own repeats from
  // how long the key is down, so the repeats are not changes.
  queue.key(kEnter, true, {});
  queue.key(kEnter, true, {});
  queue.key(kEnter, true, {});
  queue.key(kEnter, false, {});
  frame();
  EXPECT_TRUE(ImGui::GetIO().KeysDown[kEnter]);
  frame();
  EXPECT_FALSE(ImGui::GetIO().KeysDown[kEnter]);
  EXPECT_FALSE(queue.waiting());
}

TEST_F(InputQueueFrames, KeysWaitingWhenTheKeyboardGoesAreDropped) {
  queue.key(kEnter, true, {});
  queue.key(kEnter, false, {});
  queue.key(kEnter, true, {});
  queue.wheel(0.0f, 1.0f);
  frame();
  queue.keys_released();
  // Only the wheel turn behind them is left, and a new press is a change.
  queue.feed(ImGui::GetIO());
  EXPECT_FALSE(queue.waiting());
  queue.key(kEnter, true, {});
  EXPECT_TRUE(queue.waiting());
}

TEST_F(InputQueueFrames, ButtonsHeldCountAcrossTheQueue) {
  // The window holds the mouse from the first press to the last release.
  EXPECT_FALSE(queue.any_button_down());
  queue.mouse_button(0, true, 1, 1);
  queue.mouse_button(1, true, 1, 1);
  queue.mouse_button(0, false, 1, 1);
  EXPECT_TRUE(queue.any_button_down());
  queue.mouse_button(1, false, 1, 1);
  EXPECT_FALSE(queue.any_button_down());
}

}  // namespace
}  // namespace kv
