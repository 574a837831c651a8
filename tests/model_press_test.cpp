/*
 * Tests how a press is planned, how the closing step moves the rank cursor, the confirmed list
 * actions and line shuffling. Each test starts from default_save_data, edits only the fields it
 * needs, calls the model function and then checks both its result and the changed SaveData. Most
 * tests make the list at index 3 or 4 current. A record's list_id is the list's id, which is its
 * index plus one in the defaults, so records for the list at index 3 carry list id 4. Records come
 * from the local record helper, which sets the winner, the rank id and the voided flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/entries.h"
#include "model/model.h"
#include "model/pot.h"
#include "model/press.h"
#include "model/text_util.h"

namespace kv {
namespace {

// Builds a record with only the fields these tests read. prize_id 0 means no rank, and every other
// field keeps DrawRecord's default.
DrawRecord record(std::uint32_t list_id, std::string winner, std::uint32_t prize_id = 0,
                  bool voided = false) {
  DrawRecord r;
  r.list_id = list_id;
  r.winner = std::move(winner);
  r.prize_id = prize_id;
  r.voided = voided;
  return r;
}

// The plan of a press as the application makes it: entries, then the pot.
PressPlan plan(const SaveData& d) {
  // The pot is built from the same entries, so plan_press can compare the two sizes. The pot is
  // smaller than the entry list when no_repeat keeps drawn names out.
  const auto entries = build_entries(d.lists[d.current]);
  return plan_press(d, entries.size(), build_pot(d, entries).size());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::string_view l : split_lines(text)) out.emplace_back(l);
  return out;
}

// ---- The press ----

TEST(Press, NothingToDrawSaysWhy) {
  // setup is a plain function pointer, so the captureless lambdas in the table convert to it
  // without std::function.
  struct Case {
    const char* what;
    void (*setup)(SaveData&);
    std::string notice;
  };
  const Case cases[] = {
      {"blank list", [](SaveData& d) { d.lists[3].text = " \n\u3000\n"; },
       "名單是空的，先在右邊輸入選項或設定號碼範圍"},
      {"everybody drawn this round",
       [](SaveData& d) {
         d.lists[3].text = "甲\n乙";
         // The voided record of 乙 still keeps 乙 out of the pot: the expected notice says the pot
         // is empty, not that one name is left.
         d.records = {record(4, "甲", 1), record(4, "乙", 1, true)};
       },
       "籤筒空了，大家都抽過了。按「重新開始一輪」可以全部放回去"},
      {"current rank full, another open",
       [](SaveData& d) {
         // Cursor 2 is the rank with id 3, which has one place. The single record fills it while
         // ranks 1 and 2 stay open.
         d.lists[3].cursor = 2;
         d.records = {record(4, "001", 3)};
       },
       "「頭獎」已經全部抽完，請換下一個獎項"},
      {"every rank full",
       [](SaveData& d) {
         // Every rank gets one place, and one record per rank id fills all three.
         for (auto& p : d.lists[3].prizes) p.places = 1;
         d.records = {record(4, "001", 1), record(4, "002", 2), record(4, "003", 3)};
       },
       "所有名次都抽完了！要再抽一輪請按「重新開始一輪」"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = default_save_data();
    d.current = 3;
    c.setup(d);
    const PressPlan p = plan(d);
    EXPECT_EQ(p.count, 0u);
    EXPECT_EQ(p.notice, c.notice);
  }
}

// Cursor 1 points at the rank with id 2. Its prize text gets trimmed, so "  機車 " is expected back
// as "機車".
TEST(Press, FixesTheRankForThePress) {
  SaveData d = default_save_data();
  d.current = 3;
  d.lists[3].cursor = 1;
  d.lists[3].prizes[1].prize = "  機車 ";
  PressPlan p = plan(d);
  EXPECT_EQ(p.count, 1u);
  EXPECT_EQ(p.prize_id, 2u);
  EXPECT_EQ(p.prize_name, "二獎");
  EXPECT_EQ(p.prize_text, "機車");
  EXPECT_EQ(p.notice, "");

  // The list at index 0 has no ranks. A press still draws one, but all prize fields stay empty.
  d.current = 0;  // no ranks
  p = plan(d);
  EXPECT_EQ(p.count, 1u);
  EXPECT_EQ(p.prize_id, 0u);
  EXPECT_EQ(p.prize_name, "");
  EXPECT_EQ(p.prize_text, "");
}

TEST(Press, ClosingMovesOnFromAFullRank) {
  struct Case {
    const char* what;
    std::size_t cursor;
    bool last_first;
    std::vector<std::size_t> full;
    std::size_t cursor_after;
  };
  const Case cases[] = {
      {"to the next rank", 0, false, {0}, 1},
      {"backward with last-first", 2, true, {2}, 1},
      {"wrapping round the end", 2, false, {2}, 0},
      {"wrapping backward", 0, true, {0}, 2},
      {"stays while places are open", 1, false, {0}, 1},
      {"stays when every rank is full", 1, false, {0, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = default_save_data();
    d.current = 4;  // the ball machine list: ranks of 1, 2 and 3 places
    DrawList& l = d.lists[4];
    l.cursor = c.cursor;
    l.last_first = c.last_first;
    // Pushes as many records with the rank's id as the rank has places. List id 5 is the id of the
    // list at index 4.
    for (std::size_t f : c.full)
      for (std::uint32_t k = 0; k < l.prizes[f].places; ++k)
        d.records.push_back(record(5, "x", l.prizes[f].id));
    EXPECT_EQ(move_to_next_open_rank(d), c.cursor != c.cursor_after);
    EXPECT_EQ(l.cursor, c.cursor_after);
  }
  SaveData d = default_save_data();
  // Default data has the list at index 0 current, and that list has no ranks.
  EXPECT_FALSE(move_to_next_open_rank(d));  // a list without ranks
}

// ---- Confirmed list actions ----

TEST(ListActions, DeleteListKeepsAValidCurrentList) {
  // apply_list_action with DeleteList removes the current list. The table traces which list
  // becomes current afterwards. With 3 lists and current 2, the list at index 2 goes away and
  // index 1 becomes current.
  struct Case {
    std::size_t lists;
    std::uint64_t current;
    std::vector<std::string> left;
    std::uint64_t current_after;
  };
  const Case cases[] = {
      {3, 2, {"a", "b"}, 1},  // the new last list becomes current
      {3, 0, {"b", "c"}, 0},  // the list that moved up becomes current
      {3, 1, {"a", "c"}, 1}, {2, 1, {"a"}, 0}, {1, 0, {"a"}, 0},  // the only list is never deleted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lists << " lists, current " << c.current);
    // A default-constructed SaveData has no lists, so the loop builds lists a, b, c with ids 1, 2,
    // 3.
    SaveData d;
    for (std::size_t i = 0; i < c.lists; ++i) {
      DrawList l;
      l.id = static_cast<std::uint32_t>(i + 1);
      l.name = std::string(1, static_cast<char>('a' + i));
      d.lists.push_back(l);
    }
    d.current = c.current;
    // The record belongs to the list being deleted (id = current + 1). The test then checks that
    // the record survives.
    d.records = {record(static_cast<std::uint32_t>(c.current + 1), "x")};
    const auto fx = apply_list_action(d, ConfirmAction::DeleteList, 0, false);
    std::vector<std::string> names;
    for (const auto& l : d.lists) names.push_back(l.name);
    EXPECT_EQ(names, c.left);
    EXPECT_EQ(d.current, c.current_after);
    EXPECT_EQ(d.records.size(), 1u);  // the deleted list's records stay
    EXPECT_FALSE(fx.save_now);
  }
}

TEST(ListActions, UseNumbersWritesTheRangeAsText) {
  struct Case {
    std::uint32_t from, to;
    bool zero_pad;
    std::string excluded;
    std::string text;
  };
  // from > to is swapped, as in 12..8 becoming 08..12. zero_pad pads to the width of the larger
  // bound. excluded takes single numbers ("3") or ranges ("9-11").
  const Case cases[] = {
      {1, 5, true, "3", "1\n2\n4\n5"},
      {12, 8, true, "", "08\n09\n10\n11\n12"},
      {8, 12, false, "9-11", "8\n12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SaveData d = default_save_data();
    d.current = 4;
    DrawList& l = d.lists[4];
    l.range_from = c.from;
    l.range_to = c.to;
    l.zero_pad = c.zero_pad;
    l.excluded = c.excluded;
    // After the action the list is plain text: use_numbers is cleared, and the entries come from
    // the written lines.
    apply_list_action(d, ConfirmAction::UseNumbers, 0, false);
    EXPECT_EQ(l.text, c.text);
    EXPECT_FALSE(l.use_numbers);
    EXPECT_EQ(build_entries(l).size(), lines_of(c.text).size());
  }
}

TEST(ListActions, RemovePrizeKeepsTheSameRankCurrent) {
  struct Case {
    const char* what;
    std::size_t cursor;
    std::uint32_t id;
    std::vector<std::uint32_t> ids_after;
    std::size_t cursor_after;
  };
  // The cursor follows its rank. Removing an earlier rank shifts the cursor down by one. Removing
  // the current last rank moves the cursor to the new last rank. Removing the current middle rank
  // leaves the index in place, so it then points at the next rank (id 3).
  const Case cases[] = {
      {"before the current rank", 2, 1, {2, 3}, 1}, {"the current last rank", 2, 3, {1, 2}, 1},
      {"after the current rank", 0, 2, {1, 3}, 0},  {"the current middle rank", 1, 2, {1, 3}, 1},
      {"no such id", 2, 9, {1, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = default_save_data();
    d.current = 3;
    d.lists[3].cursor = c.cursor;
    d.records = {record(4, "001", c.id)};
    apply_list_action(d, ConfirmAction::RemovePrize, c.id, false);
    std::vector<std::uint32_t> ids;
    for (const auto& p : d.lists[3].prizes) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids_after);
    EXPECT_EQ(d.lists[3].cursor, c.cursor_after);
    EXPECT_EQ(d.records.at(0).prize_id, c.id);  // records of the rank stay
  }

  // Removing the only rank leaves no ranks, and the cursor goes back to 0.
  SaveData d = default_save_data();
  d.current = 3;
  d.lists[3].prizes.resize(1);
  apply_list_action(d, ConfirmAction::RemovePrize, 1, false);
  EXPECT_TRUE(d.lists[3].prizes.empty());
  EXPECT_EQ(d.lists[3].cursor, 0u);
}

TEST(ListActions, RestartRoundPutsEverybodyBack) {
  for (bool last_first : {false, true}) {
    SCOPED_TRACE(last_first);
    SaveData d = default_save_data();
    d.current = 3;
    DrawList& l = d.lists[3];
    l.last_first = last_first;
    l.cursor = 1;
    // The records mix list 4 (one of them voided) with a record of another list (id 3). This lets
    // the test show that only list 4's records leave the round.
    d.records = {record(4, "001", 1), record(4, "002", 1, true), record(3, "小明"),
                 record(4, "003", 3)};
    const auto fx = apply_list_action(d, ConfirmAction::RestartRound, 0, false);

    // Restarting puts the cursor on the first rank to draw: the last rank (index 2) when
    // last_first is set, otherwise index 0.
    EXPECT_EQ(l.cursor, last_first ? 2u : 0u);
    EXPECT_EQ(d.records.size(), 4u);
    for (const auto& r : d.records) EXPECT_EQ(r.in_round, r.list_id != 4) << r.winner;
    // All 100 numbers are back in the pot because no record of list 4 is in the round any more.
    // The records themselves are kept.
    EXPECT_EQ(build_pot(d, build_entries(l)).size(), 100u);
    for (std::size_t i = 0; i < l.prizes.size(); ++i)
      EXPECT_EQ(places_taken(d, l, i), 0u) << "rank " << i;
    EXPECT_TRUE(fx.save_now);
    EXPECT_EQ(fx.notice, "已重新開始一輪");
  }
}

TEST(ListActions, ClearRecordsOfTheListOrOfAll) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all);
    SaveData d = default_save_data();
    d.current = 3;
    // Records of list 4 are interleaved with others, so the test also checks the order of the
    // records that stay.
    d.records = {record(1, "a"), record(4, "b"), record(2, "c"), record(4, "d"), record(3, "e")};
    // all=false removes only the current list's records (id 4), while all=true empties every
    // record.
    const auto fx = apply_list_action(d, ConfirmAction::ClearRecords, 0, all);
    std::vector<std::string> left;
    for (const auto& r : d.records) left.push_back(r.winner);
    const std::vector<std::string> want =
        all ? std::vector<std::string>{} : std::vector<std::string>{"a", "c", "e"};
    EXPECT_EQ(left, want);
    EXPECT_TRUE(fx.save_now);
    EXPECT_TRUE(fx.clear_press_records);
    EXPECT_FALSE(fx.notice.has_value());
  }
}

// ---- Shuffle ----

TEST(Shuffle, KeepsEveryNonBlankLineWhole) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // sorted
  };
  // The third case shows that a CR before LF is dropped, that the tab-only line counts as blank
  // and is removed, and that inner spaces and "*3" are kept as written.
  const Case cases[] = {
      {"甲\n乙\n\n丙\n", {"丙", "乙", "甲"}},
      {"甲\n", {"甲"}},
      {" a b \r\n\t\r\nc*3", {" a b ", "c*3"}},
      {"\n \n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string out = shuffled_lines(c.text);
    // The result never ends with a line feed, and empty input gives empty output.
    EXPECT_TRUE(out.empty() || out.back() != '\n');
    auto got = lines_of(out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.lines);
  }
}

// Counts all 6 orders of three lines over 60000 shuffles, about 10000 each, and applies a
// chi-square test to the counts.
TEST(Shuffle, EveryOrderIsEquallyLikely) {
  std::map<std::string, int> seen;
  const int rounds = 60000;
  for (int i = 0; i < rounds; ++i) ++seen[shuffled_lines("a\nb\nc")];
  ASSERT_EQ(seen.size(), 6u);
  double stat = 0;
  for (const auto& [order, hits] : seen) {
    const double expected = rounds / 6.0;
    stat += (hits - expected) * (hits - expected) / expected;
  }
  EXPECT_LT(stat, 40.0);  // 5 degrees of freedom
}

TEST(Shuffle, ShufflesTheCurrentListOnly) {
  SaveData d = default_save_data();
  d.current = 2;
  const std::string other = d.lists[1].text;
  // Sets use_numbers on the current list to show that shuffling rewrites only its text and leaves
  // the flag alone.
  d.lists[2].use_numbers = true;
  shuffle_list_lines(d);
  EXPECT_EQ(d.lists[1].text, other);
  EXPECT_TRUE(d.lists[2].use_numbers);
  auto got = lines_of(d.lists[2].text);
  std::sort(got.begin(), got.end());
  auto want = std::vector<std::string>{"小明", "小華", "小美", "阿志", "阿嬌"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kv
