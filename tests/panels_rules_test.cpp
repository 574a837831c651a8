// The rules and ranks tab: what each edit does to the current list, when the
// edit is saved, and the question asked before a destructive step.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "item_recorder.h"
#include "model/pot.h"
#include "panels/rules_tab.h"
#include "panels_tab_frames.h"

namespace kv {
namespace {

Prize rank(std::string name, std::uint32_t id, std::uint32_t places = 1) {
  Prize p;
  p.name = std::move(name);
  p.id = id;
  p.places = places;
  return p;
}

DrawRecord record(std::uint32_t list_id, std::uint32_t prize_id, std::string prize_name = {},
                  bool voided = false, bool in_round = true) {
  DrawRecord r;
  r.list_id = list_id;
  r.prize_id = prize_id;
  r.prize_name = std::move(prize_name);
  r.voided = voided;
  r.in_round = in_round;
  r.winner = "某人";
  return r;
}

DrawList three_ranks() {
  DrawList l;
  l.id = 7;
  l.prizes = {rank("頭獎", 1), rank("貳獎", 2), rank("參獎", 3)};
  return l;
}

// ---- decisions ----
TEST(RulesDecisions, MovingUpKeepsTheCurrentRankOnTheSamePrize) {
  struct Case {
    std::size_t row, cursor_before, cursor_after;
    std::vector<std::uint32_t> ids_after;
  } cases[] = {
      {2, 2, 1, {1, 3, 2}},                        // the current rank moves up with its row
      {2, 1, 2, {1, 3, 2}},                        // the current rank was pushed down
      {2, 0, 0, {1, 3, 2}},                        // an unrelated current rank stays
      {1, 1, 0, {2, 1, 3}}, {0, 0, 0, {1, 2, 3}},  // the first row cannot move
  };
  for (const auto& c : cases) {
    DrawList l = three_ranks();
    l.cursor = c.cursor_before;
    move_prize_up(l, c.row);
    std::vector<std::uint32_t> ids;
    for (const Prize& p : l.prizes) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids_after) << c.row << "/" << c.cursor_before;
    EXPECT_EQ(l.cursor, c.cursor_after) << c.row << "/" << c.cursor_before;
  }
}

TEST(RulesDecisions, DrawnThisRoundCountsOnlyPlacesStillHeld) {
  const DrawList l = three_ranks();
  const std::vector<DrawRecord> records = {
      record(7, 1),                    // 頭獎 by id
      record(7, 1, "", true),          // voided: its place is free again
      record(7, 2, "", false, false),  // an earlier round
      record(8, 2),                    // another list
      record(7, 0, "參獎"),            // an old record: by the exact name
      record(7, 0, "參獎 "),           // not the exact name
      record(7, 0, ""),                // no id and no name: no rank
      record(7, 3, "頭獎"),            // the id decides, not the name
  };
  EXPECT_EQ(drawn_this_round(records, l), (std::vector<std::uint32_t>{1, 0, 2}));
}

TEST(RulesDecisions, NewRankIdsNeverReuseAnIdARecordStillNames) {
  SaveData data;
  DrawList l;
  l.id = 4;
  for (std::uint32_t id = 1; id <= 5; ++id)
    data.records.push_back(record(4, id, "", id == 2, id != 3));
  data.records.push_back(record(9, 40));  // another list's ids do not matter
  data.lists = {l};
  EXPECT_EQ(max_record_prize_id(data.records, 4), 5u);
  EXPECT_EQ(max_record_prize_id(data.records, 1), 0u);

  add_prize_row(data, data.lists[0]);
  ASSERT_EQ(data.lists[0].prizes.size(), 1u);
  EXPECT_EQ(data.lists[0].prizes[0].id, 6u);
  EXPECT_EQ(data.lists[0].prizes[0].name, "第一名");
  EXPECT_EQ(data.lists[0].prizes[0].places, 1u);

  DrawList other;
  other.prizes = {rank("", 9)};
  add_prize_row(other, 5);
  EXPECT_EQ(other.prizes[1].id, 10u);
  EXPECT_EQ(other.prizes[1].name, "第二名");
  add_prize_row(other, 30);
  EXPECT_EQ(other.prizes[2].id, 31u);
}

TEST(RulesDecisions, FirstThreeRanksStartAtTheRightEnd) {
  for (bool last_first : {false, true}) {
    SaveData data;
    DrawList l;
    l.id = 1;
    l.last_first = last_first;
    data.records.push_back(record(1, 5));
    data.lists = {l};
    add_first_three_prizes(data, data.lists[0]);
    const auto& p = data.lists[0].prizes;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].name, "第一名");
    EXPECT_EQ(p[1].name, "第二名");
    EXPECT_EQ(p[2].name, "第三名");
    EXPECT_EQ(p[0].places + 10 * p[1].places + 100 * p[2].places, 321u);
    EXPECT_EQ(p[0].id, 6u);
    EXPECT_EQ(p[1].id, 7u);
    EXPECT_EQ(p[2].id, 8u);
    EXPECT_EQ(data.lists[0].cursor, last_first ? 2u : 0u);

    DrawList alone;
    alone.last_first = last_first;
    add_first_three_prizes(alone, 5);
    EXPECT_EQ(alone.prizes[0].id, 6u);
    EXPECT_EQ(alone.prizes[2].id, 8u);
    EXPECT_EQ(alone.cursor, last_first ? 2u : 0u);
  }
}

// ---- the tab, frame by frame ----
class RulesTab : public TabFrames {
 protected:
  void SetUp() override {
    TabFrames::SetUp();
    items.emplace();
    DrawList l = three_ranks();
    l.name = "尾牙";
    l.text = "甲\n乙\n丙\n丁\n戊\n己\n庚\n辛\n壬\n癸";
    app->data.lists = {l};
    app->data.current = 0;
    app->data.records.clear();
    refresh_pot(*app);
    app->save.at.reset();
  }
  void TearDown() override {
    items.reset();
    TabFrames::TearDown();
  }
  void draw_tab() override { rules_tab_ui(*app); }
  void clear_recorded() override { items->clear(); }
  // The controls by the names the tests use: "rule/no_repeat",
  // "rule/per_press", "rule/whole_prize", "rule/last_first", "row/<i>/radio",
  // "row/<i>/name", "row/<i>/places", "row/<i>/prize", "row/<i>/up",
  // "row/<i>/del", "add", "first_three", "restart", and "table" (the part of
  // the table not taken by its scroll bar).
  const std::array<float, 4>* rect(const std::string& name) override {
    using testing_headless::ItemRecorder;
    static const std::map<std::string, std::string> kLabels = {
        {"rule/no_repeat", "抽過的不再抽（抽獎用）"},
        {"rule/per_press", "##per_press"},
        {"rule/whole_prize", "按一次就把這個名次的名額全部抽完"},
        {"rule/last_first", "由最後一名往前抽（第一名壓軸）"},
        {"add", "＋ 新增名次"},
        {"first_three", "帶入第一～三名"},
        {"restart", "重新開始一輪"}};
    if (auto it = kLabels.find(name); it != kLabels.end()) return items->find(it->second);
    const ImGuiWindow* table = ItemRecorder::child_window("##prizes");
    if (table == nullptr) return nullptr;
    if (name == "table") {
      table_rect = {table->Pos.x, table->Pos.y, table->ContentRegionRect.Max.x,
                    table->Pos.y + table->Size.y};
      return &table_rect;
    }
    int row = 0;
    char part[16] = {};
    if (std::sscanf(name.c_str(), "row/%d/%15s", &row, part) != 2) return nullptr;
    const std::string what = part;
    // The rank's own editors are keyed by its id, the rest by the row.
    ImGuiID seed = ItemRecorder::scope(table->ID, row);
    if ((what == "name" || what == "prize") && static_cast<std::size_t>(row) < list().prizes.size())
      seed = ItemRecorder::scope(ItemRecorder::scope(table->ID, what == "name" ? "pn" : "pi"),
                                 static_cast<int>(list().prizes[row].id));
    static const std::map<std::string, std::string> kRowLabels = {
        {"radio", "##current"}, {"name", "##name"}, {"places", "##places"},
        {"prize", "##prize"},   {"up", "↑"},        {"del", "刪"}};
    auto it = kRowLabels.find(what);
    if (it == kRowLabels.end()) return nullptr;
    const ItemRecorder::Item* item = items->find_under(it->second, seed);
    return item ? &item->rect : nullptr;
  }

  DrawList& list() { return app->data.lists[0]; }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Prize& p : list().prizes) out.push_back(p.name);
    return out;
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  std::array<float, 4> table_rect{};
};

TEST_F(RulesTab, AFrameWithoutInputChangesNothingAndSavesNothing) {
  const DrawList before = clone_draw_list(list());
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(draw_lists_equal(before, list()));
  EXPECT_FALSE(app->save.at);
}

TEST_F(RulesTab, EditsAreSavedShortlyAfterAndRefreshThePot) {
  list().cursor = 0;
  app->now = 50.0;
  click("row/2/radio");
  EXPECT_EQ(list().cursor, 2u);
  ASSERT_TRUE(app->save.at);
  EXPECT_DOUBLE_EQ(*app->save.at, 50.8);

  app->save.at.reset();
  click("rule/no_repeat");
  EXPECT_TRUE(list().no_repeat);
  EXPECT_TRUE(app->save.at);
}

TEST_F(RulesTab, TypedNumbersAreHeldToTheirRanges) {
  struct Case {
    const char* field;
    const char* typed;
    std::uint32_t want;
  } cases[] = {
      {"rule/per_press", "99", 50},
      {"rule/per_press", "0", 1},
      {"rule/per_press", "7", 7},
      {"row/1/places", "12000", 9999},
      {"row/1/places", "0", 1},
      {"row/1/places", "25", 25},
      // Read as the numbers typed, not wrapped to 32 bits first.
      {"rule/per_press", "-1", 1},
      {"rule/per_press", "4294967297", 50},
      {"row/1/places", "4294967295", 9999},
      {"row/1/places", "-1", 1},
      {"row/1/places", "4294967296", 9999},
  };
  for (const auto& c : cases) {
    type_into_drag(c.field, c.typed);
    const std::uint32_t got =
        std::string(c.field) == "rule/per_press" ? list().per_press : list().prizes[1].places;
    EXPECT_EQ(got, c.want) << c.field << " " << c.typed;
  }
}

TEST_F(RulesTab, AScrollingTableKeepsEveryButtonClearOfItsScrollBar) {
  width = 348.0f;  // the side panel's content width
  for (std::uint32_t id = 4; id <= 24; ++id) list().prizes.push_back(rank("", id));
  frame();
  frame();  // the scroll bar shows from the frame after the rows outgrew the table
  const std::array<float, 4>* table = rect("table");
  ASSERT_NE(table, nullptr);
  for (const char* part : {"row/0/del", "row/0/up", "row/0/prize"}) {
    const std::array<float, 4>* r = rect(part);
    ASSERT_NE(r, nullptr) << part;
    // A button may reach the table's edge, not past it: whole pixels, with a
    // quarter pixel for rounding, so one on the edge is not on the margin's.
    EXPECT_LE((*r)[2], (*table)[2] + 0.25f) << part;
  }
  const std::array<float, 4>* prize = rect("row/0/prize");
  EXPECT_GE((*prize)[2] - (*prize)[0], 40.0f);
}

TEST_F(RulesTab, RankNamesStopAtTwentyCharacters) {
  list().prizes[0].name.clear();
  click("row/0/name");
  type("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅");
  EXPECT_EQ(list().prizes[0].name, "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
}

TEST_F(RulesTab, MovingTheCurrentRankUpKeepsItCurrent) {
  list().cursor = 2;
  click("row/2/up");
  EXPECT_EQ(names(), (std::vector<std::string>{"頭獎", "參獎", "貳獎"}));
  EXPECT_EQ(list().cursor, 1u);
  EXPECT_TRUE(app->save.at);
  // The first row has nowhere to go.
  click("row/0/up");
  EXPECT_EQ(names(), (std::vector<std::string>{"頭獎", "參獎", "貳獎"}));
}

TEST_F(RulesTab, DeletingARankWithWinnersThisRoundAsksFirst) {
  app->data.records = {record(7, 2, "貳獎")};
  fake->confirm_answer = false;
  click("row/1/del");
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_NE(fake->message_boxes[0].find("這個名次已經抽出得獎者，確定刪掉這個名次？（紀錄會留著）"),
            std::string::npos);
  EXPECT_EQ(list().prizes.size(), 3u);

  fake->confirm_answer = true;
  click("row/1/del");
  EXPECT_EQ(names(), (std::vector<std::string>{"頭獎", "參獎"}));
  EXPECT_EQ(app->data.records.size(), 1u);  // the record stays
}

TEST_F(RulesTab, DeletingARankWithoutHeldPlacesNeedsNoQuestion) {
  // Its only winners were voided or drawn in an earlier round.
  app->data.records = {record(7, 2, "", true), record(7, 2, "", false, false)};
  list().cursor = 2;
  click("row/2/del");
  EXPECT_TRUE(fake->message_boxes.empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"頭獎", "貳獎"}));
  EXPECT_EQ(list().cursor, 1u);  // still a real row
}

TEST_F(RulesTab, AnEmptyTableOffersTheFirstThreeRanksAgain) {
  EXPECT_FALSE(shown("first_three"));
  for (int i = 0; i < 3; ++i) click("row/0/del");
  EXPECT_TRUE(list().prizes.empty());
  EXPECT_EQ(list().cursor, 0u);
  ASSERT_TRUE(shown("first_three"));
  list().last_first = true;
  click("first_three");
  EXPECT_EQ(names(), (std::vector<std::string>{"第一名", "第二名", "第三名"}));
  EXPECT_EQ(list().cursor, 2u);
  // New ids stay above the deleted ranks' ids named by no record: 1..3 are
  // free again, so the ranks start over from 1.
  EXPECT_EQ(list().prizes[0].id, 1u);
  EXPECT_FALSE(shown("first_three"));
}

TEST_F(RulesTab, AddedRanksSkipIdsOfDeletedRanksWithRecords) {
  app->data.records = {record(7, 4, "", false, false), record(7, 5, "", true, false)};
  click("add");
  ASSERT_EQ(list().prizes.size(), 4u);
  EXPECT_EQ(list().prizes[3].name, "第四名");
  EXPECT_EQ(list().prizes[3].id, 6u);
  EXPECT_EQ(list().prizes[3].places, 1u);
  EXPECT_TRUE(list().prizes[3].prize.empty());
  EXPECT_TRUE(app->save.at);
}

TEST_F(RulesTab, TooManyPlacesWarnOnlyWhenWinnersCannotRepeat) {
  list().prizes[0].places = 5;
  list().prizes[1].places = 3;
  list().prizes[2].places = 3;
  ASSERT_EQ(app->derived.entries.size(), 10u);
  list().no_repeat = false;
  frame();
  EXPECT_FALSE(items->shown_text("還多，後面會抽不滿"));
  list().no_repeat = true;
  frame();
  EXPECT_TRUE(items->shown_line("名額 11 個，比籤的數量 10 還多，後面會抽不滿"));
  list().prizes[2].places = 2;
  frame();
  EXPECT_FALSE(items->shown_text("還多，後面會抽不滿"));  // exactly enough
}

TEST_F(RulesTab, RestartingTheRoundAlwaysAsks) {
  app->data.records = {record(7, 1, "頭獎")};
  fake->confirm_answer = false;
  click("restart");
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_NE(fake->message_boxes[0].find("把所有人放回籤筒、獎項名額歸零？\n（中獎紀錄會留著）"),
            std::string::npos);
  EXPECT_TRUE(app->data.records[0].in_round);

  fake->confirm_answer = true;
  click("restart");
  EXPECT_FALSE(app->data.records[0].in_round);
  EXPECT_EQ(app->data.records.size(), 1u);
}

}  // namespace
}  // namespace kv
