/*
 * Tests the model's plain helpers and data rules. These cover line and field splitting, UTF-8
 * checking and decoding, Unicode white-space trimming, the LineStarts index and the byte-exact
 * NameSet. They also cover rank titles, prize display names, CSV cell escaping, the five default
 * lists, equality and cloning of lists and settings, id allocation and which records fill a rank.
 * Most tests walk a table of inputs and expected outputs, each line naming its case in the failure
 * message.
 */
#include "model/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entries.h"
#include "model/name_set.h"
#include "model/text_util.h"
#include "platform/utf8.h"

namespace kv {
namespace {

// ---- Shared text helpers ----

TEST(TextUtil, SplitLinesCutsAtLfAndDropsTheCrBeforeIt) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A trailing LF adds no empty last line, but the LF before it still does ("a\n\n" gives "a" and
  // ""). Only a CR directly before an LF is dropped.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a\rb"}},  // a lone CR is part of the line
      {"\r\n", {""}},
      {"a\r\r\nb", {"a\r", "b"}},
      {"\n\nx", {"", "", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view l : split_lines(c.text)) got.emplace_back(l);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
  }
}

TEST(TextUtil, SplitFieldsKeepsEveryEmptyField) {
  auto fields = [](std::string_view t) {
    std::vector<std::string> out;
    for (std::string_view f : split_fields(t, '\t')) out.emplace_back(f);
    return out;
  };
  // Empty text gives one empty field, and each separator starts a new field even at the end. This
  // differs from split_lines, where empty text gives no lines.
  EXPECT_EQ(fields(""), (std::vector<std::string>{""}));
  EXPECT_EQ(fields("a\t\t"), (std::vector<std::string>{"a", "", ""}));
  EXPECT_EQ(fields("\ta"), (std::vector<std::string>{"", "a"}));
}

TEST(TextUtil, Utf8DecodingRejectsIllFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"abc", true},
      {"店慶", true},
      {"\xF0\xA0\x80\x80", true},  // U+20000, Extension B
      {"\xEF\xBF\xBD", true},      // a real U+FFFD
      {std::string("a\0b", 3), true},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE5\xBA", false},          // cut short
      {"\xFF", false},
      {"\x80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);

  EXPECT_EQ(utf8_to_u32("a店\xF0\xA0\x80\x80"), (std::u32string{U'a', U'店', U'\U00020000'}));
  // The literal is split so the 'b' is not read as part of the \xFF hex escape. The lone \xFF
  // gives one U+FFFD, and the cut-short two-byte sequence gives two.
  EXPECT_EQ(sanitize_utf8("a\xFF"
                          "b\xE5\xBA"),
            "a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(strip_bom("\xEF\xBB\xBFx"), "x");
}

// ---- White space ----

TEST(ModelText, TrimsTheUnicodeWhiteSpaceSet) {
  EXPECT_EQ(trimmed_copy("\u3000 \t參加獎\u00A0\u2003\r\n"), "參加獎");
  EXPECT_EQ(trimmed_copy("a b"), "a b");
  // U+200B (zero width space) and U+FEFF are not white space.
  EXPECT_EQ(trimmed_copy("\u200Bx"), "\u200Bx");
  EXPECT_TRUE(is_blank(" \u3000\u2028\u0085\v\f"));
  EXPECT_FALSE(is_blank("\uFEFF"));
  EXPECT_TRUE(is_blank(""));
  // Ill-formed bytes are kept, never taken for white space.
  EXPECT_EQ(trimmed_copy(" \xFF "), "\xFF");
}

// Trimming reads only the ends; it must cut exactly where a walk over every
// character from the front would, ill-formed bytes included.
TEST(ModelText, TrimmingFromTheEndsAgreesWithAWalkFromTheFront) {
  // The reference trim decodes every character from the front: the first non-white character fixes
  // the start, and the end of the last non-white character fixes the end. An ill-formed byte
  // decodes as non-white, so it is kept.
  const auto walk = [](std::string_view text) {
    std::size_t pos = 0, first = std::string_view::npos, end = 0;
    while (pos < text.size()) {
      const std::size_t at = pos;
      if (!is_white_space(decode_utf8(text, pos))) {
        if (first == std::string_view::npos) first = at;
        end = pos;
      }
    }
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, end - first));
  };
  // Pieces that make white space, other characters, and every kind of bad byte.
  const std::string pieces[] = {" ",      "\t",       "\u3000",     "\u2028", "\u00A0", "\u0085",
                                "x",      "抽",       "\U00020000", "\xE3",   "\x80",   "\xE2\x80",
                                "\xFF",   "\xC2",     "\xF0\x9F",   "\u1680", "\u202F", "\u205F",
                                "\u200A", "\xE1\x9A", "參",         "9"};
  // A fixed-seed linear congruential generator makes the 20000 texts repeatable. seed % 7 gives 0
  // to 6 pieces, and the higher bits (seed >> 16) pick each piece.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int n = static_cast<int>(seed % 7);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    // Advances the seed once more so the next round's piece count does not depend only on the last
    // piece choice.
    seed = seed * 1103515245u + 12345u;
    ASSERT_EQ(trimmed_copy(text), walk(text)) << ::testing::PrintToString(text);
  }
}

TEST(TextUtil, LineStartsNoteEveryLineOfAKind) {
  EXPECT_EQ(LineStarts("").line_feeds(), 0u);
  EXPECT_EQ(LineStarts("").noted_at_or_before(5), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_FALSE(LineStarts("a\nb").has_nul());
  EXPECT_TRUE(LineStarts(std::string("a\0b", 3)).has_nul());

  // 200 lines of different lengths, the last without a line feed.
  std::string text;
  std::vector<std::size_t> starts;
  for (int i = 0; i < 200; ++i) {
    starts.push_back(text.size());
    text += std::string(static_cast<std::size_t>(i % 5), '\r') + "名" + std::to_string(i);
    if (i < 199) text += '\n';
  }
  const LineStarts lines(text);
  EXPECT_EQ(lines.text_size(), text.size());
  EXPECT_EQ(lines.line_feeds(), 199u);
  for (std::size_t line : {0u, 1u, 63u, 64u, 65u, 128u, 191u, 192u, 199u, 250u}) {
    const auto [noted, offset] = lines.noted_at_or_before(line);
    EXPECT_EQ(noted % LineStarts::kLineStartsEvery, 0u) << line;
    EXPECT_LE(noted, line) << line;
    EXPECT_GT(noted + LineStarts::kLineStartsEvery, std::min<std::size_t>(line, 199)) << line;
    EXPECT_EQ(offset, starts[noted]) << line;
  }
}

// ---- Name sets ----
TEST(NameSets, HoldEachNameOnceByItsBytes) {
  // Includes the empty name and names that differ only after an embedded NUL, so comparison must
  // use the full byte length, not stop at the first NUL.
  std::vector<std::string> names = {"",
                                    "a",
                                    "參加者1",
                                    "參加者12345678",
                                    "參加者12345679",
                                    std::string("a\0b", 3),
                                    std::string("a\0c", 3)};
  for (int i = 0; i < 300; ++i) names.push_back("第" + std::to_string(i) + "位");
  // Starting with room for 2 forces the set to grow many times while the 307 names go in. insert
  // returns true only the first time a name is added.
  NameSet set(2);  // grows on the way
  for (const auto& n : names) EXPECT_TRUE(set.insert(n)) << n;
  for (const auto& n : names) EXPECT_FALSE(set.insert(n)) << n;
  EXPECT_EQ(set.size(), names.size());
  for (const auto& n : names) EXPECT_TRUE(set.contains(n)) << n;
  for (const char* other : {"A", "參加者", "參加者123456780", "第300位", " a"})
    EXPECT_FALSE(set.contains(other)) << other;
  EXPECT_FALSE(set.contains(std::string("a\0d", 3)));
}

// ---- Rank titles and display names ----

TEST(ModelRanks, RankTitles) {
  // Chinese numerals are used up to 99, and digits from 100 on, up to the largest 64-bit value.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "第一名"},
      {9, "第九名"},
      {10, "第十名"},
      {11, "第十一名"},
      {19, "第十九名"},
      {20, "第二十名"},
      {21, "第二十一名"},
      {99, "第九十九名"},
      {100, "第100名"},
      {12345, "第12345名"},
      {18446744073709551615ull, "第18446744073709551615名"},
  };
  for (auto [n, title] : cases) EXPECT_EQ(rank_title(n), title) << n;
}

TEST(ModelRanks, DisplayNameFallsBackToThePositionTitle) {
  // A Prize's fields, as used here, are display name, prize text, id and places. A blank display
  // name falls back to the title of its position, index + 1, and that holds even for an index past
  // the end or for an empty vector.
  std::vector<Prize> prizes = {{"  參加獎 ", "", 1, 1}, {"頭獎", "", 2, 1}, {"\u3000 ", "", 3, 1}};
  EXPECT_EQ(prize_display_name(prizes, 0), "參加獎");
  EXPECT_EQ(prize_display_name(prizes, 1), "頭獎");
  EXPECT_EQ(prize_display_name(prizes, 2), "第三名");
  EXPECT_EQ(prize_display_name(prizes, 10), "第十一名");
  EXPECT_EQ(prize_display_name({}, 0), "第一名");
}

// ---- CSV cells ----

TEST(ModelCsv, Cells) {
  // A cell starting with =, +, @, tab or - gets a leading apostrophe. A cell with a comma, a
  // quote, a CR or an LF is wrapped in quotes with inner quotes doubled, and "-3,4" needs both. An
  // = that is not the first character changes nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"王小明", "王小明"},
      {"=1+1", "'=1+1"},
      {"+886", "'+886"},
      {"@x", "'@x"},
      {"\tx", "'\tx"},
      {"a,\"b", "\"a,\"\"b\""},
      {"-3,4", "\"'-3,4\""},
      {"line1\nline2", "\"line1\nline2\""},
      {"a\rb", "\"a\rb\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"1=1", "1=1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(csv_field(in), out) << in;
}

// ---- Default lists ----

TEST(ModelDefaults, FiveBuiltInLists) {
  SaveData d = default_save_data();
  EXPECT_TRUE(save_data_equal(d, default_save_data()));
  ASSERT_EQ(d.lists.size(), 5u);
  EXPECT_TRUE(d.records.empty());
  EXPECT_EQ(d.current, 0u);
  EXPECT_FLOAT_EQ(d.volume, 0.7f);
  EXPECT_FLOAT_EQ(d.spin_seconds, 6.0f);

  const char* names[] = {"今天吃什麼", "今天喝什麼", "誰去跑腿", "店慶抽獎", "抽獎機"};
  const std::size_t counts[] = {12, 10, 5, 100, 100};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d.lists[i].id, i + 1);
    EXPECT_EQ(d.lists[i].name, names[i]);
    EXPECT_EQ(build_entries(d.lists[i]).size(), counts[i]) << names[i];
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const DrawList& l = d.lists[i];
    EXPECT_EQ(l.mode, ListMode::Wheel);
    EXPECT_EQ(l.per_press, 1u);
    EXPECT_FALSE(l.use_numbers || l.last_first || l.whole_prize);
    EXPECT_EQ(l.cursor, 0u);
    // Each of the first four lists' text ends with its last item, not with a line feed.
    EXPECT_EQ(l.text.back() != '\n', true);  // no LF after the last line
  }

  // The lunch list is vegetarian: no meat, fish, egg or five-pungent dish.
  for (const char* banned : {"肉", "雞", "魚", "蛋", "蔥", "蒜", "韭", "牛", "豬"})
    EXPECT_EQ(d.lists[0].text.find(banned), std::string::npos) << banned;
  // The first nine bytes are three 3-byte UTF-8 characters.
  EXPECT_EQ(d.lists[0].text.substr(0, 9), "素燥飯");

  const DrawList& shop = d.lists[3];
  EXPECT_TRUE(shop.no_repeat);
  // The shop list is the numbers 1..100 written with three digits.
  EXPECT_EQ(shop.text.substr(0, 8), "001\n002\n");
  EXPECT_EQ(shop.text.substr(shop.text.size() - 4), "\n100");
  EXPECT_TRUE(
      prizes_equal(shop.prizes, {{"三獎", "", 1, 5}, {"二獎", "", 2, 2}, {"頭獎", "", 3, 1}}));
  EXPECT_FALSE(d.lists[0].no_repeat);

  EXPECT_TRUE(draw_lists_equal(d.lists[4], new_number_list(5, "抽獎機")));
}

TEST(ModelDefaults, NumberListForTheBallMachine) {
  DrawList l = new_number_list(9, "機");
  EXPECT_EQ(l.id, 9u);
  EXPECT_EQ(l.name, "機");
  EXPECT_TRUE(l.text.empty());
  EXPECT_TRUE(l.use_numbers && l.zero_pad && l.last_first && l.no_repeat);
  EXPECT_FALSE(l.whole_prize);
  EXPECT_EQ(l.range_from, 1u);
  EXPECT_EQ(l.range_to, 100u);
  EXPECT_EQ(l.mode, ListMode::Machine);
  EXPECT_TRUE(
      prizes_equal(l.prizes, {{"第一名", "", 1, 1}, {"第二名", "", 2, 2}, {"第三名", "", 3, 3}}));
  // last_first is set, so the cursor starts on the last rank, and its display name is the title of
  // the third position.
  EXPECT_EQ(prize_display_name(l.prizes, l.cursor), "第三名");
}

TEST(ModelDefaults, EqualityNoticesEveryField) {
  const DrawList base = default_save_data().lists[3];
  // Each edit changes exactly one field. Edit 1 changes the name and edit 9 changes the text, and
  // those are the only edits list_settings_equal ignores.
  std::vector<void (*)(DrawList&)> edits = {
      [](DrawList& l) { l.id++; },
      [](DrawList& l) { l.name += "x"; },
      [](DrawList& l) { l.no_repeat ^= 1; },
      [](DrawList& l) { l.per_press++; },
      [](DrawList& l) { l.mode = ListMode::Machine; },
      [](DrawList& l) { l.cursor++; },
      [](DrawList& l) { l.prizes[1].places++; },
      [](DrawList& l) { l.prizes[2].prize = "車"; },
      [](DrawList& l) { l.prizes.pop_back(); },
      [](DrawList& l) { l.text += "\n"; },
      [](DrawList& l) { l.last_first ^= 1; },
      [](DrawList& l) { l.whole_prize ^= 1; },
      [](DrawList& l) { l.use_numbers ^= 1; },
      [](DrawList& l) { l.range_from++; },
      [](DrawList& l) { l.range_to++; },
      [](DrawList& l) { l.zero_pad ^= 1; },
      [](DrawList& l) { l.excluded = "1"; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    DrawList copy = clone_draw_list(base);
    EXPECT_TRUE(draw_lists_equal(copy, base));
    edits[i](copy);
    EXPECT_FALSE(draw_lists_equal(copy, base)) << "edit " << i;

    // The settings alone: every edit but the name's and the text's.
    const DrawList settings = clone_list_settings(base);
    EXPECT_TRUE(list_settings_equal(settings, base));
    EXPECT_TRUE(settings.name.empty() && settings.text.empty());
    // Only edit 9 changes the text, so this is true for edits 1 and 9 alone.
    const bool name_or_text = i == 1 || copy.text != base.text;
    EXPECT_EQ(list_settings_equal(settings, copy), name_or_text) << "edit " << i;
  }

  SaveData a = default_save_data();
  // Records are compared one by one, field by field, so a single changed prize name makes the data
  // differ.
  SaveData b = a;
  b.records.push_back(DrawRecord{});
  EXPECT_FALSE(save_data_equal(a, b));
  a.records.push_back(DrawRecord{});
  EXPECT_TRUE(save_data_equal(a, b));
  b.records[0].prize = "x";
  EXPECT_FALSE(save_data_equal(a, b));
  b = a;
  b.spin_seconds = 6.5f;
  EXPECT_FALSE(save_data_equal(a, b));
}

// ---- Identity rules ----

DrawRecord record(std::uint32_t list_id, std::uint32_t prize_id, std::string prize_name = "",
                  bool voided = false, bool in_round = true) {
  DrawRecord r;
  r.list_id = list_id;
  r.prize_id = prize_id;
  r.prize_name = std::move(prize_name);
  r.voided = voided;
  r.in_round = in_round;
  r.winner = "王";
  return r;
}

// The new id is one above every id in use, counting both list ids and the list ids kept by
// records.
TEST(ModelIdentity, NextListIdIsAboveEveryListAndRecordListId) {
  SaveData d = default_save_data();
  EXPECT_EQ(next_list_id(d), 6u);
  d.records.push_back(record(40, 0));  // a deleted list's records keep its id taken
  EXPECT_EQ(next_list_id(d), 41u);
  d.lists[1].id = 90;
  EXPECT_EQ(next_list_id(d), 91u);
}

TEST(ModelIdentity, NextRankIdIsAboveEveryRankAndRecordRankIdOfTheList) {
  SaveData d = default_save_data();
  DrawList& shop = d.lists[3];  // ranks 1..3
  EXPECT_EQ(next_prize_id(d, shop), 4u);
  // The top rank is deleted, but a record still names it.
  d.records.push_back(record(shop.id, 3, "頭獎"));
  shop.prizes.pop_back();
  EXPECT_EQ(next_prize_id(d, shop), 4u);
  // Records of other lists do not matter.
  d.records.push_back(record(1, 77));
  EXPECT_EQ(next_prize_id(d, shop), 4u);
  d.records.push_back(record(shop.id, 12, "", true, false));
  EXPECT_EQ(next_prize_id(d, shop), 13u);

  DrawList empty = new_number_list(99, "x");
  empty.prizes.clear();
  // A list with no ranks and no records starts at 1.
  EXPECT_EQ(next_prize_id(d, empty), 1u);
}

TEST(ModelIdentity, IdsNeverWrapToZeroAtTheTop) {
  EXPECT_EQ(next_free_id({}), 1u);
  // With the largest 32-bit id taken, the next id is not a wrap to 0. The test expects 3 here, the
  // smallest id still free.
  EXPECT_EQ(next_free_id({4294967295u, 1, 2, 4}), 3u);
  SaveData d = default_save_data();
  d.lists[0].id = 4294967295u;
  std::uint32_t id = next_list_id(d);
  EXPECT_NE(id, 0u);
  for (const DrawList& l : d.lists) EXPECT_NE(l.id, id);
}

// ---- Record counting ----

TEST(ModelRecords, WhichRecordsFillARank) {
  DrawList l = new_number_list(4, "x");
  // The first two rank names differ only by a trailing space, and the third rank has an empty
  // name.
  l.prizes = {{"頭獎", "", 1, 1}, {"頭獎 ", "", 2, 1}, {"", "", 3, 1}};
  struct Case {
    const char* what;
    DrawRecord r;
    std::size_t rank;
    bool counts_for_list;
    bool fills;
  };
  // A record counts for the list only when it is of this list and in the current round. It fills a
  // rank only when it also isn't voided and its rank id matches. A record with rank id 0 instead
  // matches by exact stored name, and an empty name matches no rank.
  const Case cases[] = {
      {"same id", record(4, 1), 0, true, true},
      {"other id", record(4, 2), 0, true, false},
      {"voided frees the place", record(4, 1, "", true), 0, true, false},
      {"earlier round", record(4, 1, "", false, false), 0, false, false},
      {"other list", record(5, 1), 0, false, false},
      {"old record by exact name", record(4, 0, "頭獎"), 0, true, true},
      {"old record, trailing space differs", record(4, 0, "頭獎"), 1, true, false},
      {"old record, empty name counts nowhere", record(4, 0, ""), 2, true, false},
      {"id wins over a matching name", record(4, 3, "頭獎"), 0, true, false},
      {"index past the ranks", record(4, 1), 7, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record_counts_for_list(c.r, l), c.counts_for_list) << c.what;
    EXPECT_EQ(record_fills_rank(c.r, l, c.rank), c.fills) << c.what;
  }
}

TEST(ModelRecords, TimeText) {
  // Month, day and time fields are padded to two digits and the year to four, and the last
  // LocalTime field is not shown.
  EXPECT_EQ(record_time_text(LocalTime{2024, 3, 7, 9, 5, 1, 999}), "2024-03-07 09:05:01");
  EXPECT_EQ(record_time_text(LocalTime{812, 12, 31, 23, 59, 59, 0}), "0812-12-31 23:59:59");
}

}  // namespace
}  // namespace kv
