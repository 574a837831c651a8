// The mobile settings page driven by taps: App frames in the mobile layout
// with an ImGui context and no renderer, taps where the page drew its
// controls, and the list, the App and the save schedule checked after each.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/app.h"
#include "app_headless.h"
#include "audio/engine.h"
#include "mobile/mobile_page.h"
#include "model/pot.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {
namespace {

// ---- the field values behind the edit box ----
TEST(MobileFields, KeysNameTheListTheFieldAndTheRank) {
  EXPECT_EQ(mobile_field_key(7, "name", 0), "7|name|0");
  EXPECT_EQ(mobile_field_key(4294967295u, "pc", 12), "4294967295|pc|12");
}

TEST(MobileFields, StoredValuesKeepTheDesktopLimits) {
  DrawList base;
  base.id = 3;
  base.name = "尾牙";
  base.prizes = {Prize{"頭獎", "機車", 9, 1}};
  struct Case {
    const char* key;
    const char* text;
    bool stored;
  } cases[] = {
      {"3|name|0", "  春酒　", true},
      {"3|name|0", " 　", false},
      {"3|name|0", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十壹", false},
      {"3|from|0", "0", true},
      {"3|to|0", "9999999", true},
      {"3|to|0", "10000000", false},
      {"3|from|0", "-1", false},
      {"3|from|0", "12a", false},
      {"3|count|0", "50", true},
      {"3|count|0", "0", false},
      {"3|count|0", "51", false},
      {"3|pc|9", "9999", true},
      {"3|pc|9", "10000", false},
      {"3|pc|9", "0", false},
      {"3|pn|9", "", true},
      {"3|pi|9", "電視", true},
      {"3|pi|8", "電視", false},    // no such rank
      {"4|name|0", "別的", false},  // another list's field
      {"3|bogus|0", "1", false},
      {"3|text|0", "甲\n乙", true},
      {"3|except|0", "4, 13", true},
  };
  for (const auto& c : cases) {
    DrawList l = base;
    EXPECT_EQ(store_mobile_field(l, c.key, c.text), c.stored) << c.key << " " << c.text;
    if (!c.stored) {
      EXPECT_TRUE(draw_lists_equal(l, base)) << c.key << " " << c.text;
    }
  }
  DrawList l = base;
  ASSERT_TRUE(store_mobile_field(l, "3|name|0", "  春酒　"));
  EXPECT_EQ(l.name, "春酒");
  ASSERT_TRUE(store_mobile_field(l, "3|pc|9", " 25 "));
  EXPECT_EQ(l.prizes[0].places, 25u);
}

// ---- the page, frame by frame ----
class MobilePage : public testing_headless::HeadlessAppTest {
 protected:
  MobilePage()
      : HeadlessAppTest(
            {.folder = "kv-mobile-test-", .display = ImVec2(400, 2400), .mobile = true}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    create_app_from("data.dat");
    app->settings_page = true;
    watch_mobile_page(&watch);
    cancel_mobile_field_edit();
  }
  void TearDown() override {
    watch_mobile_page(nullptr);
    cancel_mobile_field_edit();
    HeadlessAppTest::TearDown();
  }

  void frame() {
    t += 0.01;
    FrameInput input;
    input.time = t;
    app_frame(input);
  }

  // A tap on the control drawn under `name`: hover, press, release.
  void tap(const std::string& name) {
    frame();
    const MobilePageWatch::Item* item = watch.find(name);
    ASSERT_NE(item, nullptr) << name << " is not on the page";
    testing_headless::click_frames(testing_headless::centre_of(item->rect), [&] { frame(); });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
  }

  bool enabled(const std::string& name) {
    frame();
    const MobilePageWatch::Item* item = watch.find(name);
    EXPECT_NE(item, nullptr) << name;
    return item && item->enabled;
  }

  DrawList& list() { return *current_list(app->data); }

  void set_text(const std::string& text) {
    list().use_numbers = false;
    list().text = text;
    refresh_pot(*app);
  }

  MobilePageWatch watch;
  double t = 1.0;
};

TEST_F(MobilePage, TabsBackNoticeAndFullScreen) {
  for (std::size_t i : {1u, 2u, 3u, 0u}) {
    tap("tab/" + std::to_string(i));
    EXPECT_EQ(app->tab, i);
  }
  app->tab = 3;
  set_notice(*app, "已複製 3 筆");
  tap("notice");
  EXPECT_FALSE(app->notice);
  tap("back");
  EXPECT_FALSE(app->settings_page);

  app->settings_page = true;
  tap("fullscreen");
  EXPECT_FALSE(app->settings_page);
  EXPECT_TRUE(app->fullscreen);
}

TEST_F(MobilePage, MuteSilencesAtOnceAndIsSavedLater) {
  app->tab = 3;
  app->data.volume = 0.5f;
  app->data.muted = false;
  app->save_at.reset();
  tap("mute");
  EXPECT_TRUE(app->data.muted);
  EXPECT_EQ(app->audio.shared->master_gain, 0.0f);
  ASSERT_TRUE(app->save_at);
  EXPECT_NEAR(*app->save_at - app->now, 0.8, 0.06);
  tap("mute");
  EXPECT_FALSE(app->data.muted);
  EXPECT_EQ(app->audio.shared->master_gain, 0.5f);
}

TEST_F(MobilePage, DrawsPerPressStaysWithinOneToFifty) {
  app->tab = 1;
  struct Case {
    std::uint32_t start;
    const char* button;
    std::uint32_t want;
  } cases[] = {
      {1, "minus", 1}, {2, "minus", 1}, {50, "plus", 50}, {49, "plus", 50}, {7, "plus", 8}};
  for (const auto& c : cases) {
    list().per_press = c.start;
    app->save_at.reset();
    tap(c.button);
    EXPECT_EQ(list().per_press, c.want) << c.start << c.button;
    EXPECT_EQ(app->save_at.has_value(), c.start != c.want) << c.start << c.button;
  }
}

TEST_F(MobilePage, ListButtonsMakeCopyAndDeleteLists) {
  app->tab = 0;
  while (app->data.lists.size() > 1) app->data.lists.pop_back();
  app->data.current = 0;
  list().mode = ListMode::Machine;
  refresh_pot(*app);
  EXPECT_FALSE(enabled("delete_list"));

  tap("new_list");
  ASSERT_EQ(app->data.lists.size(), 2u);
  EXPECT_EQ(app->data.current, 1u);
  EXPECT_EQ(list().mode, ListMode::Machine);
  EXPECT_TRUE(list().use_numbers);
  EXPECT_NE(list().id, app->data.lists[0].id);
  ASSERT_TRUE(mobile_field_edit());  // the new list's name is asked for
  EXPECT_EQ(mobile_field_edit()->key, mobile_field_key(list().id, "name", 0));
  EXPECT_TRUE(app->save_at);
  EXPECT_TRUE(enabled("delete_list"));

  list().mode = ListMode::Wheel;
  tap("new_list");
  EXPECT_EQ(list().mode, ListMode::Wheel);
  EXPECT_FALSE(list().use_numbers);
  EXPECT_EQ(list().range_from, 1u);
  EXPECT_EQ(list().range_to, 100u);

  list().text = "甲\n乙";
  tap("copy_list");
  ASSERT_EQ(app->data.lists.size(), 4u);
  EXPECT_EQ(list().name, "新名單 複本");
  EXPECT_EQ(list().text, "甲\n乙");

  // Deleting asks first, in the page's own box.
  tap("delete_list");
  EXPECT_EQ(app->data.lists.size(), 4u);
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::DeleteList);
  EXPECT_EQ(app->pending_confirm->message, "刪除名單「新名單 複本」？（紀錄會留著）");
}

TEST_F(MobilePage, PreviewShowsTwoHundredRowsAndSummarisesTheRest) {
  app->tab = 0;
  std::string text = "王小明*3\n";
  for (int i = 2; i <= 250; ++i) text += "參加者" + std::to_string(i) + "\n";
  set_text(text);
  frame();
  EXPECT_TRUE(watch.has_label("1　王小明　×3"));
  EXPECT_TRUE(watch.has_label("200　參加者200"));
  EXPECT_FALSE(watch.has_label("201　參加者201"));
  EXPECT_TRUE(watch.has_label("…還有 50 筆"));
  EXPECT_TRUE(watch.has_label("共 250 筆，籤筒裡 250 筆"));

  set_text("");
  frame();
  EXPECT_TRUE(watch.has_label("名單是空的，點這裡輸入"));
  tap("preview");
  ASSERT_TRUE(mobile_field_edit());
  EXPECT_EQ(mobile_field_edit()->key, mobile_field_key(list().id, "text", 0));
}

TEST_F(MobilePage, EditBoxStoresAValidValueAndRefusesABadOne) {
  app->tab = 0;
  set_text("甲");
  tap("edit_text");
  ASSERT_TRUE(mobile_field_edit());
  EXPECT_EQ(mobile_field_edit()->buffer, "甲");
  app->save_at.reset();
  tap("edit/cancel");
  EXPECT_FALSE(mobile_field_edit());

  list().use_numbers = true;
  list().range_from = 1;
  list().range_to = 10;
  refresh_pot(*app);
  tap("to");
  ASSERT_TRUE(mobile_field_edit());
  EXPECT_EQ(mobile_field_edit()->buffer, "10");
  tap("edit/ok");  // unchanged: closes and saves nothing
  EXPECT_FALSE(mobile_field_edit());
  EXPECT_FALSE(app->save_at);
}

TEST_F(MobilePage, RangeWarningFromFiftyThousandApart) {
  app->tab = 0;
  list().use_numbers = true;
  struct Case {
    std::uint32_t from, to;
    bool warned;
  } cases[] = {{1, 50001, true}, {1, 50000, false}, {50001, 1, true}, {5, 5, false}};
  for (const auto& c : cases) {
    list().range_from = c.from;
    list().range_to = c.to;
    frame();
    EXPECT_EQ(watch.has_label("一次最多 50000 個號碼，超過的不算"), c.warned)
        << c.from << "-" << c.to;
  }
}

TEST_F(MobilePage, RanksMoveAndAreRemovedAtOnceOnlyWithoutWinners) {
  app->tab = 1;
  set_text("甲\n乙\n丙");
  list().prizes = {Prize{"頭獎", "", 1, 1}, Prize{"", "", 2, 2}, Prize{"三獎", "", 3, 1}};
  list().cursor = 1;
  app->data.records.clear();
  frame();
  EXPECT_FALSE(watch.find("card/0/up")->enabled);
  tap("card/1/up");
  EXPECT_EQ(list().prizes[0].id, 2u);
  EXPECT_EQ(list().cursor, 0u);  // the radio stays on the moved rank

  tap("card/2/del");
  ASSERT_EQ(list().prizes.size(), 2u);
  EXPECT_FALSE(app->pending_confirm);

  DrawRecord r;
  r.list_id = list().id;
  r.prize_id = 2;
  r.winner = "甲";
  r.time = "2024-01-01 10:00:00";
  app->data.records.push_back(r);
  tap("card/0/del");
  EXPECT_EQ(list().prizes.size(), 2u);
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::RemovePrize);
  EXPECT_EQ(app->pending_confirm->value, 2u);
}

TEST_F(MobilePage, FirstThreeOnlyWithoutRanksAndRestartAlwaysAsks) {
  app->tab = 1;
  list().prizes.clear();
  list().last_first = true;
  tap("first_three");
  ASSERT_EQ(list().prizes.size(), 3u);
  EXPECT_EQ(list().cursor, 2u);
  EXPECT_TRUE(app->save_at);
  frame();
  EXPECT_EQ(watch.find("first_three"), nullptr);
  EXPECT_TRUE(watch.has_label("共 6 個名額"));
  tap("restart");
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::RestartRound);
}

TEST_F(MobilePage, ListsCannotChangeWhileADrawRuns) {
  app->phase = Waiting{1e9};
  for (std::size_t tab : {0u, 1u}) {
    app->tab = tab;
    const char* probe = tab == 0 ? "new_list" : "plus";
    EXPECT_FALSE(enabled(probe)) << tab;
    DrawList before = clone_draw_list(list());
    tap(probe);
    EXPECT_TRUE(draw_lists_equal(before, list())) << tab;
  }
  app->tab = 3;
  EXPECT_TRUE(enabled("mute"));
}

}  // namespace
}  // namespace kv
