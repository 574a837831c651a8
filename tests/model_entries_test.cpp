/*
 * Exercises the entry parsing and number-range code that turns a draw list's text, or its numeric
 * range, into weighted entries. Single lines are checked against a table of expected names and
 * weights, and against a plain reference walk over pseudo-random lines. Whole texts are checked
 * for order, duplicates and blank lines. Number ranges are checked for reversed ends, the
 * 50000-entry cap, zero padding, the top of the 32-bit range, and exclusions that overlap, nest or
 * exhaust the range.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/entries.h"
#include "model/model.h"
#include "platform/utf8.h"

namespace kv {
namespace {

TEST(EntryLine, MultipliersWeightsAndFallbacks) {
  struct Case {
    std::string line;
    std::string name;
    std::uint32_t weight;
  };
  // The last sign in the line splits name from count: "甲*2*3" yields name "甲*2" with weight 3. The
  // count must be one to four ASCII digits and must not be zero, so "王*0012" gives 12 but
  // "王×12345" (five digits) and "x*0000" keep the whole line with weight 1. If any rule fails, the
  // whole trimmed line becomes the name.
  const Case cases[] = {
      {"素燥飯*3", "素燥飯", 3},
      {" 素燥飯 ＊ 12 ", "素燥飯", 12},
      {"王×7", "王", 7},
      {"王*9999", "王", 9999},
      {"王*0012", "王", 12},
      {"王*1", "王", 1},
      {"A*B", "A*B", 1},
      {"x*0", "x*0", 1},
      {"x*0000", "x*0000", 1},
      {"*5", "*5", 1},
      {"\u3000*5", "*5", 1},  // the name is blank once trimmed
      {"王*", "王*", 1},
      {"王* ", "王*", 1},
      {"王*+3", "王*+3", 1},
      {"王*-3", "王*-3", 1},
      {"王*3.5", "王*3.5", 1},
      {"王×12345", "王×12345", 1},
      {"王*３", "王*３", 1},  // full-width digits are not digits
      {"甲*3*乙", "甲*3*乙", 1},
      {"甲*2*3", "甲*2", 3},
      {"甲×2＊3", "甲×2", 3},
      {"王 x 3", "王 x 3", 1},  // a letter x is not a sign
      {"\xEF\xBB\xBF王", "王", 1},
      {"\xEF\xBB\xBF\xEF\xBB\xBF 王*2", "王", 2},
      {" \xEF\xBB\xBF 王 ", "王", 1},
      {"王\xEF\xBB\xBF", "王\xEF\xBB\xBF", 1},  // only leading marks go
      {"a\tb", "a\tb", 1},
      {std::string("a\0b*2", 5), std::string("a\0b", 3), 2},
      {"\xFF*2", "\xFF", 2},  // ill-formed bytes are kept as they are
  };
  for (const Case& c : cases) {
    std::optional<Entry> e = parse_entry_line(c.line);
    ASSERT_TRUE(e.has_value()) << testing::PrintToString(c.line);
    EXPECT_EQ(e->name, c.name) << testing::PrintToString(c.line);
    EXPECT_EQ(e->weight, c.weight) << testing::PrintToString(c.line);
  }
}

// The multiplier sign is searched as bytes from the end; a walk from the front,
// decoding every character, must find the same sign whatever bad bytes stand
// around it.
TEST(EntryLine, SignsFoundAsBytesAgreeWithAWalkFromTheFront) {
  // Reference parser. It trims, drops every leading three-byte mark, then trims again so spaces
  // after the marks go too. It then decodes forward character by character, remembering the byte
  // span of the last sign seen.
  const auto walk = [](std::string_view line) -> std::optional<Entry> {
    std::string_view text = trimmed_view(line);
    while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    text = trimmed_view(text);
    if (text.empty()) return std::nullopt;
    std::size_t sign_at = std::string_view::npos, sign_end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t at = pos;
      const char32_t c = decode_utf8(text, pos);
      // Each sign overwrites the earlier one, so only the last sign counts, matching the byte
      // search from the end.
      if (c == U'*' || c == U'\u00D7' || c == U'\uFF0A') sign_at = at, sign_end = pos;
    }
    Entry whole{std::string(text), 1};
    if (sign_at == std::string_view::npos) return whole;
    const std::string_view name = trimmed_view(text.substr(0, sign_at));
    const std::string_view count = trimmed_view(text.substr(sign_end));
    // A count longer than four characters is rejected before conversion, so the weight stays at
    // most 9999 and cannot overflow.
    if (name.empty() || count.empty() || count.size() > 4) return whole;
    std::uint32_t weight = 0;
    for (char c : count) {
      if (c < '0' || c > '9') return whole;
      weight = weight * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (weight == 0) return whole;
    return Entry{std::string(name), weight};
  };
  // The pieces include split fragments of the multi-byte signs and stray lead bytes, so a sign's
  // bytes can be glued onto broken sequences next to them.
  const std::string pieces[] = {
      "*",    "\u00D7", "\uFF0A", "\xC3", "\x97", "\xEF\xBC", "\x8A", "\xEF",         "\xE0",
      "\xFF", "1",      "0",      "12",   " ",    "\u3000",   "王",   "\xEF\xBB\xBF", "\xE2\x80"};
  std::uint32_t seed = 777;
  for (int round = 0; round < 40000; ++round) {
    std::string line;
    // The line gets zero to seven pieces. Each piece index comes from the upper bits of a linear
    // congruential step.
    const int n = static_cast<int>(seed % 8);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      line += pieces[(seed >> 16) % std::size(pieces)];
    }
    // This extra step makes the next round's piece count differ from the index just used.
    seed = seed * 1103515245u + 12345u;
    const auto got = parse_entry_line(line);
    const auto want = walk(line);
    ASSERT_EQ(got.has_value(), want.has_value()) << ::testing::PrintToString(line);
    if (!got) continue;
    ASSERT_EQ(got->name, want->name) << ::testing::PrintToString(line);
    ASSERT_EQ(got->weight, want->weight) << ::testing::PrintToString(line);
  }
}

// A line left empty after trimming spaces, tabs, carriage returns and leading marks gives no
// entry, not an empty name.
TEST(EntryLine, BlankLinesGiveNothing) {
  for (std::string blank :
       {"", "  ", "\u3000\t", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF ", "\r"})
    EXPECT_FALSE(parse_entry_line(blank).has_value()) << testing::PrintToString(blank);
}

// Both "\r\n" and "\n" end lines, and blank lines are dropped. Repeated names stay as separate
// entries in text order.
TEST(EntryLines, KeepOrderAndDuplicatesAndSkipBlanks) {
  std::vector<Entry> e = parse_entry_lines("a\r\n\r\nb*2\n");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].name, "a");
  EXPECT_EQ(e[0].weight, 1u);
  EXPECT_EQ(e[1].name, "b");
  EXPECT_EQ(e[1].weight, 2u);

  e = parse_entry_lines("同\n  \n同*2\n異");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].name, "同");
  EXPECT_EQ(e[1].name, "同");
  EXPECT_EQ(e[1].weight, 2u);
  EXPECT_EQ(e[2].name, "異");
  EXPECT_TRUE(parse_entry_lines("").empty());
}

// ---- Number ranges ----

DrawList numbers(std::uint32_t from, std::uint32_t to, bool pad, std::string excluded = "") {
  DrawList l;
  l.use_numbers = true;
  l.range_from = from;
  l.range_to = to;
  l.zero_pad = pad;
  l.excluded = std::move(excluded);
  // The text is filled in so the test shows that numbers mode ignores it.
  l.text = "not used";
  return l;
}

// Every number entry must carry weight 1; the helper checks this while collecting the names.
std::vector<std::string> names(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) {
    EXPECT_EQ(e.weight, 1u);
    out.push_back(e.name);
  }
  return out;
}

// The ends 100..1 are read as 1..100. The exclusions remove 4, 13, the eleven numbers 50–60, and
// 98–99 (written reversed), which is 15 numbers, leaving 85. Padding uses three digits because 100
// is the widest number.
TEST(NumberRange, ReversedEndsWithExclusions) {
  std::vector<std::string> got = names(build_entries(numbers(100, 1, true, "4、13, 50-60 99~98")));
  ASSERT_EQ(got.size(), 85u);
  EXPECT_EQ(got.front(), "001");
  EXPECT_EQ(got.back(), "100");
  for (const char* gone : {"004", "013", "050", "055", "060", "098", "099"})
    EXPECT_EQ(std::count(got.begin(), got.end(), gone), 0) << gone;
  for (const char* kept : {"003", "005", "049", "061", "097"})
    EXPECT_EQ(std::count(got.begin(), got.end(), kept), 1) << kept;
}

// Only the first 50000 numbers of 1..9999999 are used. The pad width comes from the last one used,
// 50000, so 1 becomes "00001" and not a seven-digit form.
TEST(NumberRange, CappedAtFiftyThousandAndPaddedToTheLastNumberUsed) {
  std::vector<std::string> got = names(build_entries(numbers(1, 9999999, true)));
  ASSERT_EQ(got.size(), 50000u);
  EXPECT_EQ(got.front(), "00001");
  EXPECT_EQ(got.back(), "50000");

  got = names(build_entries(numbers(8, 12, false)));
  EXPECT_EQ(got, (std::vector<std::string>{"8", "9", "10", "11", "12"}));
  got = names(build_entries(numbers(8, 12, true)));
  EXPECT_EQ(got, (std::vector<std::string>{"08", "09", "10", "11", "12"}));
  got = names(build_entries(numbers(0, 0, true)));
  EXPECT_EQ(got, (std::vector<std::string>{"0"}));
}

TEST(NumberRange, TopOfTheThirtyTwoBitRange) {
  EXPECT_EQ(names(build_entries(numbers(4294967295u, 4294967295u, true))),
            (std::vector<std::string>{"4294967295"}));
  std::vector<std::string> got = names(build_entries(numbers(4294967290u, 4294967295u, false)));
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got.back(), "4294967295");
  // Near the top the cap must not wrap round.
  got = names(build_entries(numbers(4294967295u, 4294900000u, true)));
  // The low end is 4294900000, and 4294900000 + 49999 = 4294949999. The count must stop there and
  // not wrap past 4294967295.
  ASSERT_EQ(got.size(), 50000u);
  EXPECT_EQ(got.front(), "4294900000");
  EXPECT_EQ(got.back(), "4294949999");
}

TEST(NumberRange, EverythingExcludedGivesNoEntries) {
  EXPECT_TRUE(build_entries(numbers(1, 10, true, "0-4294967295")).empty());
  // The overlapping "1-3,2-4" removes 1–4 from 1..5, leaving "5". Below, "10-2" covers 2..10 and
  // 11 goes on its own, leaving 1 and 12.
  EXPECT_EQ(names(build_entries(numbers(1, 5, false, "1-3,2-4"))), (std::vector<std::string>{"5"}));
  // Overlapping and nested exclusions in any order.
  EXPECT_EQ(names(build_entries(numbers(1, 12, false, "10-2 3-4 6 11"))),
            (std::vector<std::string>{"1", "12"}));
}

// Collects every range by calling next_excluded_range repeatedly with the same position until it
// returns nothing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(std::string_view text) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::size_t pos = 0;
  while (auto r = next_excluded_range(text, pos)) out.emplace_back(r->low, r->high);
  return out;
}

TEST(ExcludedRanges, ItemsAndTheirParts) {
  using R = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Any non-digit byte, including full-width digits and ill-formed bytes, only separates items. An
  // item with two hyphens is dropped whole, and a part above 4294967295 is dropped while its
  // partner stays. Reversed ends are swapped, so "99~98" yields {98,99}.
  const std::pair<std::string, R> cases[] = {
      {"5-", {{5, 5}}},
      {"-5", {{5, 5}}},
      {"1--3", {{1, 3}}},
      {"1-2-3", {}},
      {"99999999999", {}},
      {"4294967295", {{4294967295u, 4294967295u}}},
      {"4294967296-3", {{3, 3}}},  // the oversized part is dropped
      {"1,2", {{1, 1}, {2, 2}}},
      {"99~98", {{98, 99}}},
      {"7～9 10－12", {{7, 9}, {10, 12}}},
      {"４", {}},  // full-width digits only separate
      {"a3b", {{3, 3}}},
      {"-", {}},
      {"", {}},
      {"0005", {{5, 5}}},
      {"1-2-3,4", {{4, 4}}},
      {"\xFF"
       "7\xFF",
       {{7, 7}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ranges(text), expected) << text;
}

TEST(ExcludedRanges, ManyExclusionsAreAllApplied) {
  // Hundreds of thousands of typed items, far more than a range holds.
  std::string text;
  // The items are multiples of 3 from 0 to 599997. Those inside 1..50000 number floor(50000/3) =
  // 16666, which the expected size subtracts.
  for (int i = 0; i < 200000; ++i) text += std::to_string(i * 3) + ",";
  std::vector<Entry> got = build_entries(numbers(1, 50000, false, text));
  EXPECT_EQ(got.size(), 50000u - 16666u);
}

}  // namespace
}  // namespace kv
