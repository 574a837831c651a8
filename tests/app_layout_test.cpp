// The shell's own panels driven frame by frame without a window: the list bars,
// the menu bar and the confirm step, clicked where they drew their controls.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "app/frame.h"
#include "app/panels.h"
#include "app_headless.h"
#include "core/confirm.h"
#include "layout_items.h"
#include "model/entries.h"
#include "model/model.h"
#include "model/pot.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {
namespace {

// Drives the whole shell through app_frame with no window and clicks controls at the rectangles an
// ItemRecorder noted while they were drawn. Each frame empties the recorder first, so layout()
// finds only controls drawn in the most recent frame, and a control must be drawn once before it
// can be clicked.
class Layout : public testing_headless::HeadlessAppTest {
 protected:
  Layout() : HeadlessAppTest({.folder = "kv-app-layout-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    // The recorder lives on the ImGui context the base SetUp makes, so it is made after that and,
    // in TearDown, dropped before the base tears the context down.
    items.emplace();
  }
  void TearDown() override {
    items.reset();
    HeadlessAppTest::TearDown();
  }

  // Two lists: the default one and "第二份名單" in ball-machine mode.
  void create(bool mobile = false, float width = 1280, float height = 820) {
    set_mobile_layout(mobile);
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
    create_app_from("Korvane-Ruvella資料.dat");
    DrawList second = new_number_list(77, "第二份名單");
    second.mode = ListMode::Machine;
    second.range_to = 5;
    app->data.lists.push_back(second);
    app->data.current = 0;
    // The lists were changed directly, so the pot and entries are rebuilt by hand to match the
    // current list; the closing frame records where every control sits.
    refresh_pot(*app);
    frame();
  }

  void frame(FrameInput input = {}) {
    // Each frame moves the clock 0.05 s, so 20 frames are one second, enough to pass the 0.8 s
    // save delay checked below.
    t += 0.05;
    input.time = t;
    items->clear();
    app_frame(input);
  }

  // Hover, press and release over a control drawn last frame.
  void click(const std::string& key) {
    const testing_headless::ItemRecorder::Item* item = layout(key);
    ASSERT_TRUE(item) << key << " is not on screen";
    click_at(testing_headless::centre_of(item->rect));
    // Moving the mouse off screen makes the next frame see no hover, so the clicked control is not
    // pressed again.
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
  }

  void click_at(ImVec2 at) {
    testing_headless::click_frames(at, [&] { frame(); });
  }
  void click_at(float x, float y) { click_at(ImVec2(x, y)); }

  void choose_list(std::size_t index) {
    // The combo's items are only recorded once its popup has drawn, so it takes a click to open it
    // and a second click on the item.
    click("list");

    click("list/item/" + std::to_string(index));
  }

  void start_a_long_draw() { app->phase = Waiting{1e9}; }

  // Each save ends in one replace_file call on the fake platform, so tests count saves by
  // comparing this before and after.
  int writes() { return fake->calls["replace_file"]; }

  const testing_headless::ItemRecorder::Item* layout(const std::string& key) const {
    return testing_headless::layout_item(*items, key);
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  double t = 1.0;
};

// ---- list bars ----

TEST_F(Layout, ChoosingAListMakesItCurrentAndRebuildsThePot) {
  for (bool mobile : {false, true}) {
    SCOPED_TRACE(mobile ? "mobile" : "desktop");
    create(mobile, mobile ? 400 : 1280, mobile ? 720 : 820);
    // The name editor of the list tab holds the keyboard: keep its tab away.
    app->ui.tab = 2;
    app->ui.rename_buffer = "舊名字";
    // With two lists from create, index 1 is the 5-number machine list, which yields 5 entries and
    // 5 pot entries.
    const std::size_t last = app->data.lists.size() - 1;  // the 5-number list
    choose_list(last);
    EXPECT_EQ(app->data.current, last);
    EXPECT_EQ(app->derived.entries.size(), 5u);
    EXPECT_EQ(app->derived.pot.size(), 5u);
    ASSERT_TRUE(app->save.at);
    // The save is scheduled 0.8 s after the change; 0.21 allows for the frames that ran between
    // the change and the check.
    EXPECT_NEAR(*app->save.at, app->now + 0.8, 0.21);
    if (!mobile) {
      EXPECT_FALSE(app->ui.rename_buffer);
    }
  }
}

TEST_F(Layout, ChoosingTheCurrentListChangesNothing) {
  create();
  app->ui.tab = 2;
  app->ui.rename_buffer = "舊名字";
  choose_list(0);
  EXPECT_EQ(app->data.current, 0u);
  // Re-choosing the current list schedules no save and keeps the rename buffer that choosing
  // another list clears on the desktop.
  EXPECT_FALSE(app->save.at);
  EXPECT_TRUE(app->ui.rename_buffer);
}

TEST_F(Layout, ListBarsTakeNoInputDuringADraw) {
  for (bool mobile : {false, true}) {
    SCOPED_TRACE(mobile ? "mobile" : "desktop");
    create(mobile, mobile ? 400 : 1280, mobile ? 720 : 820);
    start_a_long_draw();
    frame();
    ASSERT_TRUE(layout("list"));
    // The combo is drawn but disabled, so clicking it opens no popup and the mode buttons leave
    // the list in Wheel mode.
    EXPECT_FALSE(layout("list")->enabled);
    click("list");
    EXPECT_FALSE(layout("list/item/0")) << "the popup opened";
    click("mode/machine");
    EXPECT_EQ(app->data.current, 0u);
    EXPECT_EQ(current_list(app->data)->mode, ListMode::Wheel);
    EXPECT_FALSE(app->save.at);
    if (mobile) {
      click("settings");
      EXPECT_FALSE(app->ui.settings_page);
    } else {
      // The menu stays usable: full screen still switches on.
      click("menu/fullscreen");
      EXPECT_TRUE(app->ui.fullscreen);
    }
  }
}

TEST_F(Layout, ModeSwitchRebuildsAndSavesOnceAfterTheLastChange) {
  create();
  const int before = writes();
  click("mode/machine");
  EXPECT_EQ(current_list(app->data)->mode, ListMode::Machine);
  // Switching to Machine rebuilds the ball simulation at once, not only when saved.
  EXPECT_FALSE(app->machine.sim.balls.empty());
  click("mode/wheel");
  EXPECT_EQ(current_list(app->data)->mode, ListMode::Wheel);
  // Two mode changes and one second of frames give a single write: the save happens once, after
  // the last change.
  for (int i = 0; i < 20; ++i) frame();  // one second
  EXPECT_EQ(writes(), before + 1);
}

TEST_F(Layout, DesktopFaceCutsLongNamesTheMenuShowsThemWhole) {
  struct Case {
    const char* name;
    const char* face;
  } cases[] = {
      {"一二三四五六七八九十壹貳", "一二三四五六七八九十壹貳"},   // 12: whole
      {"一二三四五六七八九十壹貳參", "一二三四五六七八九十壹…"},  // 13: 11 and "…"
      {"abc", "abc"},
  };
  create();
  for (const auto& c : cases) {
    current_list(app->data)->name = c.name;
    frame();
    EXPECT_TRUE(items->shown_text(c.face)) << c.name;
  }
}

TEST_F(Layout, NarrowComboWidthFollowsTheStrip) {
  struct Case {
    bool wide;
    float available;
    float width;
    std::size_t face_chars;
  } cases[] = {
      {true, 900, 180, 9}, {false, 500, 180, 9}, {false, 300, 86, 3},
      {false, 260, 84, 3}, {false, 0, 84, 3},
  };
  for (const auto& c : cases) {
    const float w = narrow_combo_width(c.wide, c.available);
    EXPECT_EQ(w, c.width) << c.available;
    EXPECT_EQ(narrow_face_chars(w), c.face_chars) << c.available;
  }
}

TEST_F(Layout, StripOffersFullScreenOnlyWhenWide) {
  create(true, 400, 720);
  // At 400 points the mobile strip has no room for full screen but keeps the settings button.
  EXPECT_FALSE(layout("fullscreen"));
  ASSERT_TRUE(layout("settings"));
  click("settings");
  EXPECT_TRUE(app->ui.settings_page);

  // create builds a fresh app, here 800 points wide, wide enough for the strip to show full
  // screen.
  create(true, 800, 720);
  ASSERT_TRUE(layout("fullscreen"));
  click("fullscreen");
  EXPECT_TRUE(app->ui.fullscreen);
  EXPECT_FALSE(app->window.fullscreen) << "the mobile strip sends no window command";
}

// ---- the side panel's tabs ----

TEST_F(Layout, TabButtonsChooseTheTabAlsoDuringADraw) {
  create();
  start_a_long_draw();
  // This order makes every click change the tab, and the running draw from start_a_long_draw does
  // not block the tab buttons.
  for (std::size_t i : {2u, 3u, 0u, 1u}) {
    click("tab/" + std::to_string(i));
    EXPECT_EQ(app->ui.tab, i);
  }
}

// ---- menu bar ----

TEST_F(Layout, MuteSwitchSetsTheMasterGainAndSavesOnce) {
  create();
  app->data.volume = 0.5f;
  const int before = writes();
  click("menu/mute");
  EXPECT_TRUE(app->data.muted);
  // Muting sets the master gain to 0, and unmuting restores it to the volume 0.5; the two changes
  // leave one save pending and none written yet.
  EXPECT_EQ(app->audio.shared->master_gain, 0.0f);
  click("menu/mute");
  EXPECT_FALSE(app->data.muted);
  EXPECT_EQ(app->audio.shared->master_gain, 0.5f);
  ASSERT_TRUE(app->save.at);
  EXPECT_EQ(writes(), before);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(writes(), before + 1);
}

TEST_F(Layout, NoDeviceWarningOnlyWhileSoundIsOn) {
  create();
  // The warning needs both no device and sound on: it shows only in the first of these three
  // frames.
  app->audio.shared->no_device = true;
  frame();
  EXPECT_TRUE(items->shown_text("沒有音效裝置"));
  app->data.muted = true;
  frame();
  EXPECT_FALSE(items->shown_text("沒有音效裝置"));
  app->audio.shared->no_device = false;
  app->data.muted = false;
  frame();
  EXPECT_FALSE(items->shown_text("沒有音效裝置"));
}

TEST_F(Layout, FullScreenButtonAsksTheWindowAndHidesTheMenu) {
  create();
  // click_at rather than click: the window command is checked before the extra frame that click
  // would run, and the next frame then drops the menu and list bar.
  click_at(testing_headless::centre_of(layout("menu/fullscreen")->rect));
  EXPECT_TRUE(app->ui.fullscreen);
  ASSERT_TRUE(app->window.fullscreen);
  EXPECT_TRUE(*app->window.fullscreen);
  frame();
  EXPECT_FALSE(layout("menu/fullscreen"));
  EXPECT_FALSE(layout("list"));
}

// ---- confirm step ----

TEST_F(Layout, DesktopConfirmActsOnlyOnYes) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    create();
    fake->confirm_answer = yes;
    // The fake platform's call counter is reset each pass so the check below counts only this
    // confirm.
    fake->calls["confirm_box"] = 0;
    const std::size_t lists = app->data.lists.size();
    // With the last list current, deleting it leaves lists - 2 as the current index, and the pot
    // must follow that list.
    app->data.current = lists - 1;  // the last: deleting it moves back one
    refresh_pot(*app);
    confirm_then_apply(*app, "刪除這份名單？", ConfirmAction::DeleteList, 0);
    EXPECT_EQ(fake->calls["confirm_box"], 1);
    ASSERT_EQ(fake->message_boxes.size(), 1u);
    // The system box shows the program name, a newline, then the question.
    EXPECT_EQ(fake->message_boxes[0], "Korvane-Ruvella\n刪除這份名單？");
    fake->message_boxes.clear();
    // On the desktop the system box answers at once, so nothing is left pending whichever way it
    // went.
    EXPECT_FALSE(app->pending_confirm);
    EXPECT_EQ(app->data.lists.size(), yes ? lists - 1 : lists);
    // The list that is current now is the one the pot was built from.
    const DrawList* now_current = current_list(app->data);
    ASSERT_TRUE(now_current);
    EXPECT_EQ(app->data.current, yes ? lists - 2 : lists - 1);
    EXPECT_EQ(app->derived.entries.size(), build_entries(*now_current).size());
    EXPECT_EQ(app->save.at.has_value(), yes);
  }
}

TEST_F(Layout, DesktopConfirmWithoutASystemBoxAsksInTheWindow) {
  // No zenity, or no box could be shown: the question must neither be carried
  // out nor dropped unseen.
  create();
  // With confirm_box failing, the question becomes a pending confirm drawn in the window instead.
  fake->failing.insert("confirm_box");
  const std::size_t lists = app->data.lists.size();
  confirm_then_apply(*app, "刪除這份名單？", ConfirmAction::DeleteList, 0);
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->data.lists.size(), lists);
  // The box sizes itself in its first frame and shows from the second, so it takes two frames to
  // be clickable.
  frame();
  frame();
  EXPECT_TRUE(layout("confirm/ok")) << "the box shows in the window";
  // Space and Escape belong to the box while it waits: no draw starts under it.
  FrameInput keys;
  keys.space_pressed = true;
  keys.escape_pressed = true;
  frame(keys);
  // Keys pressed while the box waits leave the phase Idle and the question pending.
  EXPECT_TRUE(std::holds_alternative<Idle>(app->phase));
  ASSERT_TRUE(app->pending_confirm);
  click("confirm/ok");
  EXPECT_FALSE(app->pending_confirm);
  EXPECT_EQ(app->data.lists.size(), lists - 1);
}

TEST_F(Layout, MobileConfirmWaitsForTheBoxButtons) {
  struct Case {
    const char* button;
    std::size_t lists_removed;
  } cases[] = {{"confirm/ok", 1}, {"confirm/cancel", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    create(true, 400, 720);
    const std::size_t lists = app->data.lists.size();
    confirm_then_apply(*app, "刪除這份名單？", ConfirmAction::DeleteList, 0);
    // On mobile the system box is never called; the question waits in the window.
    EXPECT_EQ(fake->calls["confirm_box"], 0);
    ASSERT_TRUE(app->pending_confirm);
    frame();
    EXPECT_EQ(app->data.lists.size(), lists) << "nothing happens before an answer";
    // A tap on the dimmed area outside the box does nothing.
    click_at(10, 700);
    ASSERT_TRUE(app->pending_confirm);
    click(c.button);
    EXPECT_FALSE(app->pending_confirm);
    EXPECT_EQ(app->data.lists.size(), lists - c.lists_removed);
    frame();
    EXPECT_FALSE(layout("confirm/ok")) << "the box is gone";
  }
}

TEST_F(Layout, MobileConfirmKeepsOnlyTheLastQuestionAndTheBackKeyDropsIt) {
  create(true, 400, 720);
  const std::size_t lists = app->data.lists.size();
  app->data.current = lists - 1;
  confirm_then_apply(*app, "刪除這份名單？", ConfirmAction::DeleteList, 0);
  // The second question replaces the first, so OK converts the 5-number list to text
  // "1\n2\n3\n4\n5" and deletes nothing.
  confirm_then_apply(*app, "改成純文字？", ConfirmAction::UseNumbers, 0);
  frame();  // the box sizes itself in its first frame and shows from the second
  frame();
  click("confirm/ok");
  EXPECT_EQ(app->data.lists.size(), lists);
  EXPECT_FALSE(app->pending_confirm);
  EXPECT_FALSE(current_list(app->data)->use_numbers);
  EXPECT_EQ(current_list(app->data)->text, "1\n2\n3\n4\n5");

  confirm_then_apply(*app, "刪除這份名單？", ConfirmAction::DeleteList, 0);
  frame();
  FrameInput back;
  back.back_pressed = true;
  // The back key drops the pending question without acting on it.
  frame(back);
  EXPECT_FALSE(app->pending_confirm);
  frame();
  EXPECT_FALSE(layout("confirm/ok"));
  EXPECT_EQ(app->data.lists.size(), lists);
  // The panels under the dropped box take input again.
  click("settings");
  EXPECT_TRUE(app->ui.settings_page);
}

TEST_F(Layout, RestartRoundReportsSuccessOnlyWhenTheSaveWorked) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing save" : "save works");
    create();
    // With replace_file failing, the round still restarts in memory, but the notice differs from
    // the success text.
    if (fail) fake->failing.insert("replace_file");
    DrawRecord r;
    r.list_id = current_list(app->data)->id;
    r.winner = "王小明";
    app->data.records.push_back(r);
    confirm_then_apply(*app, "重新開始一輪？", ConfirmAction::RestartRound, 0);
    EXPECT_FALSE(app->data.records.back().in_round);
    ASSERT_TRUE(app->notice.text);
    EXPECT_EQ(*app->notice.text == "已重新開始一輪", !fail) << *app->notice.text;
    // Failures are cleared so the next pass's create and saves run normally.
    fake->failing.clear();
  }
}

}  // namespace
}  // namespace kv
