/*
 * Checks the pot, rank and draw logic over a save's current list. The pot is built from the list's
 * entries minus the winners of the current round, then ticket-based weighted selection picks a
 * winner. Rank status counts a rank's live records against its places, and the draw count per
 * press combines per-press settings, open places and pot size. The next-open-rank search is
 * checked for direction and wrapping, and a full no-repeat draw of the built-in list is run to
 * exhaustion.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/entries.h"
#include "model/model.h"
#include "model/pot.h"
#include "model/random.h"

namespace kv {
namespace {

// By default a record has no prize id, is not voided, belongs to the current round and has an
// empty prize name. Each case overrides only the fields it tests.
DrawRecord record(std::uint32_t list_id, std::string winner, std::uint32_t prize_id = 0,
                  bool voided = false, bool in_round = true, std::string prize_name = "") {
  DrawRecord r;
  r.list_id = list_id;
  r.winner = std::move(winner);
  r.prize_id = prize_id;
  r.voided = voided;
  r.in_round = in_round;
  r.prize_name = std::move(prize_name);
  return r;
}

// The built-in shop list (id 4, no-repeat, ranks 三獎 ×5, 二獎 ×2, 頭獎 ×1 with ids
// 1 to 3) made current, with the given text.
SaveData shop(std::string text) {
  SaveData d = default_save_data();
  // Index 3 of the default lists is the shop list whose id is 4, which is why the records below
  // use list id 4.
  d.current = 3;
  d.lists[3].text = std::move(text);
  return d;
}

// Each pot entry is rendered as "name*weight" so whole pots compare as string vectors.
std::vector<std::string> pot_of(const SaveData& d) {
  std::vector<std::string> out;
  for (const Entry& e : build_pot(d, build_entries(d.lists[d.current])))
    out.push_back(e.name + "*" + std::to_string(e.weight));
  return out;
}

TEST(Pot, NoRepeatTakesOutOneEntryPerRecordFirstInListOrder) {
  struct Case {
    const char* what;
    std::vector<DrawRecord> records;
    std::vector<std::string> pot;
    bool no_repeat = true;
  };
  // The text gives 王小明 weight 2, 王小明 weight 1 and 李四 weight 3. Each record of list 4 in the round
  // removes the earliest remaining entry with exactly the winner's name, whether or not the record
  // is voided. Three records against two 王小明 entries remove both and nothing more.
  const Case cases[] = {
      {"no records", {}, {"王小明*2", "王小明*1", "李四*3"}},
      {"one record takes the first of the name", {record(4, "王小明")}, {"王小明*1", "李四*3"}},
      {"a voided record still keeps one out",
       {record(4, "王小明"), record(4, "李四", 1, true)},
       {"王小明*1"}},
      {"more records than entries of a name",
       {record(4, "王小明"), record(4, "王小明"), record(4, "王小明")},
       {"李四*3"}},
      {"records of another round or list do not count",
       {record(4, "王小明", 0, false, false), record(3, "李四")},
       {"王小明*2", "王小明*1", "李四*3"}},
      {"names compare byte for byte", {record(4, "王小明 ")}, {"王小明*2", "王小明*1", "李四*3"}},
      {"repeat allowed",
       {record(4, "王小明"), record(4, "李四")},
       {"王小明*2", "王小明*1", "李四*3"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = shop("王小明*2\n王小明\n李四*3");
    d.records = c.records;
    d.lists[3].no_repeat = c.no_repeat;
    EXPECT_EQ(pot_of(d), c.pot);
  }
}

TEST(Pot, LargeRandomListsMatchAPlainCount) {
  // Names of every length around the 8-byte steps, repeated, some empty.
  std::vector<std::string> names = {"", "a", "王", "王小明", "12345678", "123456789"};
  for (int i = 0; i < 400; ++i)
    names.push_back(std::string(static_cast<std::size_t>(random_below(30)), 'x') +
                    std::to_string(random_below(1000)) + (i % 3 == 0 ? "參加者" : ""));
  for (int round = 0; round < 20; ++round) {
    SaveData d = shop("");
    std::vector<Entry> entries;
    for (int i = 0; i < 3000; ++i)
      entries.push_back({names[random_below(names.size())], static_cast<std::uint32_t>(i)});
    for (int i = 0; i < 700; ++i) {
      DrawRecord r = record(random_below(5) == 0 ? 3 : 4, names[random_below(names.size())]);
      r.voided = random_below(3) == 0;
      r.in_round = random_below(6) != 0;
      d.records.push_back(r);
    }

    // Reference count: each in-round record of list 4, voided or not, adds one owed removal for
    // its winner's name.
    std::map<std::string, int> owed;
    for (const auto& r : d.records)
      if (r.list_id == 4 && r.in_round) ++owed[r.winner];
    std::vector<std::uint32_t> want;
    // An entry is kept only once its name owes nothing. The weight holds the entry's index, so
    // comparing weights checks exactly which entries survive, in order.
    for (const Entry& e : entries)
      if (owed[e.name]-- <= 0) want.push_back(e.weight);

    std::vector<std::uint32_t> got;
    for (const Entry& e : build_pot(d, entries)) got.push_back(e.weight);
    ASSERT_EQ(got, want) << "round " << round;
  }
}

TEST(Pot, RankStatusCountsLiveRecordsOfTheRound) {
  struct Case {
    const char* what;
    std::vector<DrawRecord> records;
    std::uint32_t open;
  };
  // The first rank has five places. A live record takes a place when its prize id is 1, or when it
  // has no id and its prize name equals "三獎" byte for byte. The open count stops at zero, so seven
  // records give 0 and not -2.
  const Case cases[] = {
      {"none taken", {}, 5},
      {"by id", {record(4, "a", 1), record(4, "b", 1)}, 3},
      {"a voided record frees its place", {record(4, "a", 1), record(4, "b", 1, true)}, 4},
      {"old record without id counts by exact name", {record(4, "a", 0, false, true, "三獎")}, 4},
      {"but not by a trimmed name", {record(4, "a", 0, false, true, "三獎 ")}, 5},
      {"nor with an empty name", {record(4, "a", 0, false, true, "")}, 5},
      {"other ranks, lists and rounds",
       {record(4, "a", 2), record(3, "b", 1), record(4, "c", 1, false, false)},
       5},
      {"never below zero", std::vector<DrawRecord>(7, record(4, "x", 1)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = shop("a");
    d.records = c.records;
    const auto s = current_prize_status(d);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->name, "三獎");
    EXPECT_EQ(s->id, 1u);
    EXPECT_EQ(s->places, 5u);
    EXPECT_EQ(s->open, c.open);
  }
}

TEST(Pot, RankStatusFollowsTheCursorAndTheRowsText) {
  SaveData d = shop("a");
  DrawList& l = d.lists[3];
  l.cursor = 7;  // past the end reads as the last rank
  l.prizes[2].name = "  頭獎  ";
  l.prizes[2].prize = " 機車 ";
  d.records = {record(4, "a", 3)};
  // The cursor reads as the last rank, id 3. Its one record fills it, the rank name comes back
  // trimmed, and the prize text comes back unchanged.
  auto s = current_prize_status(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "頭獎");
  EXPECT_EQ(s->prize, " 機車 ");  // as typed
  EXPECT_EQ(s->open, 0u);

  // Renaming the rank keeps its records counting: they point at its id.
  l.prizes[2].name = "參加獎";
  EXPECT_EQ(current_prize_status(d)->open, 0u);

  l.prizes.clear();
  EXPECT_FALSE(current_prize_status(d).has_value());
}

TEST(Pot, DrawsPerPress) {
  struct Case {
    const char* what;
    std::uint32_t per_press;
    bool whole_prize;
    bool no_repeat;
    bool ranks;
    std::size_t cursor;
    std::uint32_t places;  // of the current rank
    std::size_t taken;
    std::size_t pot;
    std::size_t draws;
  };
  // With ranks, a press draws per_press limited by the open places (5 − 1 = 4), and under
  // no-repeat also by the pot. A whole-rank press draws all open places up to 100, so 300 places
  // give 100 when repeats allow a 5-entry pot. Without ranks, per_press is used as is, unless the
  // pot is empty.
  const Case cases[] = {
      {"limited by the pot", 10, false, true, true, 0, 5, 1, 1, 1},
      {"limited by the open places", 10, false, true, true, 0, 5, 1, 50, 4},
      {"empty pot", 10, false, true, true, 0, 5, 1, 0, 0},
      {"repeat allowed, no ranks", 10, false, false, false, 0, 0, 0, 3, 10},
      {"whole rank", 1, true, true, true, 1, 2, 0, 50, 2},
      {"whole rank capped at 100", 1, true, false, true, 0, 300, 0, 5, 100},
      {"whole rank limited by the pot", 1, true, true, true, 0, 300, 0, 7, 7},
      {"whole rank without ranks falls back to per press", 3, true, true, false, 0, 0, 0, 50, 3},
      {"full rank draws none", 10, false, false, true, 0, 5, 5, 50, 0},
      {"empty pot without ranks", 4, false, false, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = shop("a");
    DrawList& l = d.lists[3];
    l.per_press = c.per_press;
    l.whole_prize = c.whole_prize;
    l.no_repeat = c.no_repeat;
    l.cursor = c.cursor;
    if (c.ranks) {
      l.prizes[c.cursor].places = c.places;
      for (std::size_t i = 0; i < c.taken; ++i)
        d.records.push_back(record(4, "x", l.prizes[c.cursor].id));
    } else {
      l.prizes.clear();
      l.cursor = 0;
    }
    EXPECT_EQ(draws_this_press(d, c.pot), c.draws);
  }
}

TEST(Pot, NextOpenRankSearchesOnAndWrapsRound) {
  struct Case {
    const char* what;
    std::size_t ranks;
    std::size_t cursor;
    bool last_first;
    std::vector<std::size_t> full;
    std::optional<std::size_t> next;
  };
  const Case cases[] = {
      {"forward", 3, 0, false, {0}, 1},
      {"backward with last-first, wrapping to the end", 3, 0, true, {0}, 2},
      {"forward skips full ranks", 3, 0, false, {0, 1}, 2},
      {"forward wraps to the start", 3, 2, false, {2, 0}, 1},
      {"backward", 3, 2, true, {2}, 1},
      {"backward wraps to the end", 4, 1, true, {1, 0}, 3},
      {"all full", 3, 0, false, {0, 1, 2}, std::nullopt},
      {"never the current rank", 3, 1, false, {0, 2}, std::nullopt},
      {"a single rank", 1, 0, false, {}, std::nullopt},
      {"no ranks", 0, 0, false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = shop("a");
    DrawList& l = d.lists[3];
    l.prizes.clear();
    for (std::size_t i = 0; i < c.ranks; ++i)
      l.prizes.push_back({"r" + std::to_string(i), "", static_cast<std::uint32_t>(i + 1), 1});
    l.cursor = c.cursor;
    l.last_first = c.last_first;
    for (std::size_t f : c.full) d.records.push_back(record(4, "x", l.prizes[f].id));
    EXPECT_EQ(next_open_prize(d), c.next);
  }
}

TEST(WeightedDraw, TicketWalkSkipsEmptyEntries) {
  const std::vector<Entry> pot = {{"a", 2}, {"zero", 0}, {"b", 3}};
  // The total weight is 5. Tickets 0–1 fall on "a" and tickets 2–4 on "b"; the zero-weight entry
  // never matches. Ticket 99 lies past the total and still maps to the last index.
  const std::pair<std::uint64_t, std::size_t> cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 2}, {99, 2}};
  for (auto [ticket, index] : cases) EXPECT_EQ(entry_for_ticket(pot, ticket), index) << ticket;
  EXPECT_EQ(total_weight(pot), 5u);
  EXPECT_FALSE(choose_winner({}).has_value());
  EXPECT_FALSE(choose_winner({{"zero", 0}}).has_value());
}

TEST(WeightedDraw, HitsFollowTheWeights) {
  const std::uint32_t weights[] = {1, 2, 3, 4, 1, 1, 8, 1, 1, 2};
  std::vector<Entry> pot;
  for (std::uint32_t w : weights) pot.push_back({std::to_string(w), w});
  std::vector<int> hits(pot.size(), 0);
  for (int i = 0; i < 240000; ++i) ++hits[choose_winner(pot).value()];
  // Pearson statistic over ten cells. The weights sum to 24, so 240000 draws expect 10000 hits per
  // unit of weight, and 38 is the bound for nine degrees of freedom.
  double stat = 0;
  for (std::size_t i = 0; i < pot.size(); ++i) {
    const double expected = 10000.0 * weights[i];
    stat += (hits[i] - expected) * (hits[i] - expected) / expected;
  }
  EXPECT_LT(stat, 38.0);
}

TEST(WeightedDraw, DrawingAHundredToTheEndRepeatsNobody) {
  SaveData d = default_save_data();
  d.current = 3;
  std::set<std::string> winners;
  for (;;) {
    const auto pot = build_pot(d, build_entries(d.lists[3]));
    const auto w = choose_winner(pot);
    if (!w) break;
    winners.insert(pot[*w].name);
    d.records.push_back(record(4, pot[*w].name, 1));
    // Every draw adds a record to the pot's list in the current round, so the no-repeat pot
    // shrinks by one entry each time. This assertion stops the loop if it ever fails to empty.
    ASSERT_LE(d.records.size(), 100u);
  }
  EXPECT_EQ(winners.size(), 100u);
  EXPECT_EQ(d.records.size(), 100u);
}

TEST(WeightedDraw, ShowLength) {
  struct Case {
    bool rush;
    bool first;
    double seconds;
  };
  // With a 6-second base, the first show runs the full 6 s and later shows run 2.7 s. Rush mode
  // gives 0.024 s whether or not the show is the first.
  for (Case c : {Case{false, true, 6.0}, Case{false, false, 2.7}, Case{true, false, 0.024},
                 Case{true, true, 0.024}})
    EXPECT_DOUBLE_EQ(show_duration(6.0f, c.rush, c.first), c.seconds);
}

}  // namespace
}  // namespace kv
