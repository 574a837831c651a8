/*
 * Tests the save-data text format and its file handling end to end: field escaping, rank-line
 * parsing, serialize/parse round trips, which damaged texts the reader rejects and which it
 * tolerates, clamping of out-of-range values, upgrading of older list lines, renumbering of
 * repeated ids, and loading and writing real files. Text tests start from a valid serialized
 * default and break or stretch it with replace_once, or assemble hand-edited lines with list_line
 * and record_line. Disk tests each use a fresh temporary folder. A ScopedFakePlatform makes the
 * platform calls named in its failing set fail for as long as it lives, which lets them check
 * failure paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/data_file.h"
#include "model/entries.h"
#include "model/text_util.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-model-test-";

using test_support::read_bytes;
using test_support::write_bytes;

// A state that uses every field, with the characters the escapes exist for.
SaveData busy_state() {
  // Starting from the defaults means the other lists and any setting not set here keep the values
  // default_save_data gives them.
  SaveData d = default_save_data();
  d.current = 3;
  // Both values lie inside the ranges the reader keeps (volume 0 to 1, spin 2 to 20 seconds), so
  // the round trip can compare them exactly instead of seeing them clamped.
  d.volume = 0.35f;
  d.spin_seconds = 12.5f;
  d.muted = true;
  d.big_text = true;
  DrawList& l = d.lists[0];
  l.name = "店慶\t抽獎";
  // Literal backslash-n and backslash-t sequences sit next to real newlines and tabs, so the
  // escaping must keep the two kinds apart in both directions.
  l.text = "a\\nb\nc\td\\\n\\t*3\n";
  // The 9999 places of the second rank is the largest count the reader keeps, and the all-empty
  // third rank checks that empty texts survive the trip.
  l.prizes = {{"頭\t獎", "機車\t一台", 7, 2}, {"二獎\\n", "禮\n券\\", 9, 9999}, {"", "", 10, 1}};
  l.cursor = 1;
  l.excluded = "4、13\t5";
  l.last_first = true;
  l.whole_prize = true;
  l.use_numbers = true;
  // The 32-bit extremes check that the range fields are neither truncated nor reordered when from
  // is above to.
  l.range_from = 4294967295u;
  l.range_to = 0;
  l.zero_pad = false;
  // 50 is the upper bound of per_press; a larger value would come back as 50.
  l.per_press = 50;
  l.mode = ListMode::Machine;
  // One record fills its texts with tabs, a backslash and a newline, and the next is all empty and
  // zero, so both escaping and empty fields are checked in records.
  d.records.push_back(DrawRecord{"2024-01-02 03:04:05", 1, true, false, "店慶\t抽獎", "頭\t獎",
                                 "王\\小明\n", 7, "禮\t券"});
  d.records.push_back(DrawRecord{"", 99, false, true, "", "", "", 0, ""});
  return d;
}

// ---- Escapes and rank lines ----

TEST(DataFileEscapes, EscapeAndUnescape) {
  // CR is dropped rather than escaped, so "\r\n" becomes the two characters backslash-n, the same
  // as a lone LF.
  EXPECT_EQ(escape_field("a\\b\tc\r\nd"), "a\\\\b\\tc\\nd");
  // Unknown escapes keep just the escaped character, a trailing lone backslash disappears, and an
  // escaped backslash followed by n stays a literal backslash and n.
  const std::pair<std::string, std::string> unescapes[] = {
      {"a\\nb", "a\nb"}, {"a\\tb", "a\tb"}, {"\\\\", "\\"},   {"\\x", "x"},
      {"end\\", "end"},  {"\\", ""},        {"\\\\n", "\\n"}, {"無", "無"},
  };
  for (const auto& [in, out] : unescapes) EXPECT_EQ(unescape_field(in), out) << in;
  // None of these texts holds a CR, which is why escaping then unescaping gives each back
  // unchanged.
  for (std::string s : {"", "\\n literal", "\t\\\t", "\\\\\\", "中\n文\t"})
    EXPECT_EQ(unescape_field(escape_field(s)), s);
}

TEST(DataFileRanks, RankLinesAndHandTypedRanks) {
  // Rank lines are id, places, name and a second text, separated by TABs; extra fields are
  // ignored, blank lines are skipped, a CR before the LF is dropped and a line without TABs is a
  // hand-typed name, optionally with "*count".
  std::vector<Prize> p = parse_prize_lines(
      "5\t3\t頭\\t獎\t機車\\t一台\textra\n"
      "x\t0\t二獎\t\n"
      "三獎*5\n"
      "  \n"
      "8\t99999\t\t\r\n"
      "參加獎\n");
  ASSERT_EQ(p.size(), 5u);
  // With id 5 taken, the unreadable id and the hand-typed rank get 6 and 7; the bare name after
  // the explicit 8 gets 9, and 99999 places come back as 9999.
  EXPECT_TRUE(prizes_equal(p, {{"頭\t獎", "機車\t一台", 5, 3},
                               {"二獎", "", 6, 1},  // unreadable id: next free; 0 places: 1
                               {"三獎", "", 7, 5},
                               {"", "", 8, 9999},
                               {"參加獎", "", 9, 1}}));
  EXPECT_TRUE(parse_prize_lines("").empty());
}

// ---- Round trip ----

TEST(DataFileText, RoundTripKeepsEveryField) {
  SaveData d = busy_state();
  std::string text = serialize_data(d);
  // The first ten bytes are the header line with its format number and LF; the text ends with an
  // END line.
  EXPECT_EQ(text.substr(0, 10), "VOZAZAZ\t1\n");
  EXPECT_EQ(text.substr(text.size() - 4), "END\n");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // One header line, one settings line, one line per list and per record, then END; the count only
  // holds because every newline inside a field is escaped.
  EXPECT_EQ(split_lines(text).size(), 2 + d.lists.size() + d.records.size() + 1);
  std::optional<SaveData> back = parse_data_file(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(save_data_equal(*back, d));
  // Writing the parsed data reproduces the text byte for byte, so each state has exactly one
  // written form.
  EXPECT_EQ(serialize_data(*back), text);

  SaveData defaults = default_save_data();
  back = parse_data_file(serialize_data(defaults));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(save_data_equal(*back, defaults));
}

TEST(DataFileText, SettingsLineFormat) {
  SaveData d = default_save_data();
  std::string text = serialize_data(d);
  // The default settings line writes volume and spin in their shortest forms, 0.7 and 6, with the
  // current list index last.
  EXPECT_NE(text.find("\nS\t0.7\t0\t6\t0\t0\n"), std::string::npos) << text.substr(0, 40);
  // An empty excluded text still ends the line with its TAB.
  EXPECT_NE(text.find("\t1\t\nL\t2\t"), std::string::npos);
}

TEST(DataFileText, CrInTextsIsDroppedOnWriting) {
  SaveData d = default_save_data();
  // The CR of the CRLF is lost on writing, so the text reads back with a bare LF.
  d.lists[0].text = "a\r\nb";
  std::optional<SaveData> back = parse_data_file(serialize_data(d));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->lists[0].text, "a\nb");
}

TEST(DataFileText, IllFormedTextIsWrittenAsReadableUtf8) {
  SaveData d = default_save_data();
  // The 0xFF byte cannot start a UTF-8 sequence; the writer puts U+FFFD in its place, so the file
  // stays valid UTF-8 and the name reads back with the replacement character.
  d.lists[0].name = "壞\xFF";
  std::string text = serialize_data(d);
  EXPECT_TRUE(is_valid_utf8(text));
  std::optional<SaveData> back = parse_data_file(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->lists[0].name, "壞\uFFFD");
}

// ---- Reading: what makes a text invalid ----

std::string valid_text() { return serialize_data(default_save_data()); }

// A pattern that is not found fails the calling test and leaves the text unchanged, so a case that
// silently missed its target cannot pass by accident.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(DataFileText, InvalidTexts) {
  const std::string good = valid_text();
  // Each case breaks one rule: a missing or misplaced END, another format number, no header, a
  // number that does not read, a negative or over-32-bit id, a space before a digit, a record
  // whose list id is not a number, or no list at all.
  const std::pair<const char*, std::string> cases[] = {
      {"END cut off", good.substr(0, good.size() - 4)},
      {"END without its LF before", replace_once(good, "\nEND", "END")},
      {"other version", replace_once(good, "VOZAZAZ\t1", "VOZAZAZ\t2")},
      {"no header", good.substr(10)},
      {"empty", ""},
      {"per_press not a number",
       replace_once(good, "L\t1\t今天吃什麼\t0\t1\t", "L\t1\t今天吃什麼\t0\tx\t")},
      {"negative id", replace_once(good, "L\t1\t", "L\t-1\t")},
      {"id beyond 32 bits", replace_once(good, "L\t1\t", "L\t4294967296\t")},
      {"id with a space", replace_once(good, "L\t1\t", "L\t 1\t")},
      {"volume not a number", replace_once(good, "S\t0.7", "S\tloud")},
      {"current negative", replace_once(good, "\t0\nL", "\t-1\nL")},
      {"range end not a number", replace_once(good, "\t100\t1\t\n", "\tx\t1\t\n")},
      {"record list id", good.substr(0, good.size() - 4) + "R\tt\tx\t0\t1\ta\tb\tc\nEND\n"},
      {"no list", "VOZAZAZ\t1\nS\t0.7\t0\t6\t0\t0\nEND\n"},
      {"garbage", "garbage"},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(parse_data_file(text).has_value()) << what;
}

TEST(DataFileText, TolerantReading) {
  const std::string good = valid_text();
  // Dropping the four bytes of "END\n" lets a test append its own lines before a new END.
  const std::string body = good.substr(0, good.size() - 4);  // without "END\n"

  // Byte-order marks, CRLF line ends, trailing white space, unknown lines.
  std::string crlf;
  // Rebuilds the same text with CRLF after every line, the last one included.
  for (std::string_view line : split_lines(good)) (crlf += line) += "\r\n";
  // Each text stays readable: two byte-order marks, CRLF ends, trailing blank and
  // ideographic-space lines, unknown line kinds and too-short L and R lines (skipped), extra
  // trailing fields, and an id written with a plus sign and leading zeros.
  const std::string readable[] = {
      "\xEF\xBB\xBF\xEF\xBB\xBF" + good,
      crlf,
      good + " \n\u3000\n",
      body + "X\tignored\nSS\t1\nL\tshort\nR\t1\nEND\n",
      body + "R\tt\t1\t0\t1\ta\tb\tc\tx\tp\nEND\n",
      replace_once(good, "VOZAZAZ\t1\n", "VOZAZAZ\t1\textra\n"),
      replace_once(good, "L\t1\t", "L\t+001\t"),
  };
  for (const std::string& text : readable) {
    std::optional<SaveData> d = parse_data_file(text);
    ASSERT_TRUE(d.has_value()) << testing::PrintToString(text.substr(0, 60));
    EXPECT_EQ(d->lists.size(), 5u);
  }

  // A record whose rank id does not read counts by name; short records fill in.
  std::optional<SaveData> d = parse_data_file(
      body +
      "R\tt\t1\t0\t1\ta\tb\tc\tx\tp\nR\tt\t2\t1\t0\tl\tn\tw\nR\tt\t3\t0\t1\tl\tn\tw\t8\nEND\n");
  ASSERT_TRUE(d.has_value());
  ASSERT_EQ(d->records.size(), 3u);
  EXPECT_EQ(d->records[0].prize_id, 0u);
  EXPECT_EQ(d->records[0].prize, "p");
  EXPECT_TRUE(d->records[1].voided);
  EXPECT_FALSE(d->records[1].in_round);
  EXPECT_EQ(d->records[1].winner, "w");
  EXPECT_EQ(d->records[1].prize_id, 0u);
  EXPECT_EQ(d->records[2].prize_id, 8u);
  EXPECT_EQ(d->records[2].prize, "");
}

// Every value set here lies outside its range, and the round trip brings each to its nearest
// bound: current 7 of 3 lists becomes 2, cursor 9 of 3 ranks becomes 2, a list without ranks gets
// cursor 0, per_press 0 and 80 become 1 and 50, volume 1.5 becomes 1 and spin 1 becomes 2.
TEST(DataFileText, ValuesAreKeptInRange) {
  SaveData d = default_save_data();
  d.current = 7;
  d.lists.resize(3);
  d.lists[1].prizes = {{"a", "", 1, 1}, {"b", "", 2, 1}, {"c", "", 3, 1}};
  d.lists[1].cursor = 9;
  d.lists[0].per_press = 0;
  d.lists[2].per_press = 80;
  d.lists[2].cursor = 5;  // a list without ranks
  d.volume = 1.5f;
  d.spin_seconds = 1.0f;
  std::optional<SaveData> back = parse_data_file(serialize_data(d));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->current, 2u);
  EXPECT_EQ(back->lists[1].cursor, 2u);
  EXPECT_EQ(back->lists[2].cursor, 0u);
  EXPECT_EQ(back->lists[0].per_press, 1u);
  EXPECT_EQ(back->lists[2].per_press, 50u);
  EXPECT_EQ(back->volume, 1.0f);
  EXPECT_EQ(back->spin_seconds, 2.0f);
}

TEST(DataFileText, OddSettingNumbers) {
  const std::string good = valid_text();
  struct Case {
    const char* volume;
    const char* spin;
    float want_volume;
    float want_spin;
  };
  // Not-a-number in any spelling falls back to the defaults 0.7 and 6; infinities and exponents
  // that overflow or underflow are clamped, so 1e-999999 reads as 0 and ends at the 2-second
  // minimum.
  const Case cases[] = {
      {"nan", "NaN", 0.7f, 6.0f},  // never a not-a-number in the model
      {"-nan", "nAn", 0.7f, 6.0f},
      {"inf", "-Infinity", 1.0f, 2.0f},
      {"1e999999999999", "1e-999999", 1.0f, 2.0f},
      {"+.5", "1.5e1", 0.5f, 15.0f},
      {"-0.5", "1E+1", 0.0f, 10.0f},
      {"000000000000000000000000000000000000000.25", "7.", 0.25f, 7.0f},
  };
  for (const Case& c : cases) {
    // Only the volume and spin fields of the settings line are swapped; the 0 between them and the
    // rest of the line stay as written.
    std::string text = replace_once(good, "S\t0.7\t0\t6\t",
                                    std::string("S\t") + c.volume + "\t0\t" + c.spin + "\t");
    std::optional<SaveData> d = parse_data_file(text);
    ASSERT_TRUE(d.has_value()) << c.volume << " " << c.spin;
    EXPECT_EQ(d->volume, c.want_volume) << c.volume;
    EXPECT_EQ(d->spin_seconds, c.want_spin) << c.spin;
  }
  // A lone sign, two signs, a comma, hex, spaces around the number, an exponent without digits
  // before it or a lone dot each make the whole file invalid, unlike "7." which reads as 7.
  for (const char* bad : {"", "+", "++1", "+-1", "1,5", "0x10", " 1", "1 ", "e5", "."}) {
    std::string text = replace_once(good, "S\t0.7", std::string("S\t") + bad);
    EXPECT_FALSE(parse_data_file(text).has_value()) << bad;
  }
}

TEST(DataFileText, FloatsAreWrittenShortWithoutExponent) {
  // Each float is written as the shortest plain decimal that reads back to the same value, with no
  // exponent and no trailing zeros, so 1e-6 becomes 0.000001 and 1.0 becomes 1.
  const std::pair<float, const char*> cases[] = {
      {0.7f, "0.7"}, {0.0f, "0"},   {1.0f, "1"},   {0.1f, "0.1"},     {1e-6f, "0.000001"},
      {6.0f, "6"},   {20.0f, "20"}, {2.5f, "2.5"}, {13.37f, "13.37"},
  };
  for (auto [value, text] : cases) {
    SaveData d = default_save_data();
    // Values up to 1 go into volume and the rest into spin, so each stays inside its range and is
    // not clamped on reading.
    const bool is_volume = value <= 1.0f;
    (is_volume ? d.volume : d.spin_seconds) = value;
    std::string s = serialize_data(d);
    std::string settings(split_lines(s)[1]);
    std::vector<std::string_view> f = split_fields(settings, '\t');
    EXPECT_EQ(f[is_volume ? 1 : 3], text) << value;
    std::optional<SaveData> back = parse_data_file(s);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(is_volume ? back->volume : back->spin_seconds, value);
  }
}

// ---- Reading: upgrades of older files ----

const char kOldLunch[] =
    "滷肉飯\\n牛肉麵\\n雞腿便當\\n水餃\\n咖哩飯\\n鍋燒意麵\\n炒飯\\n壽司\\n義大利麵\\n自助餐\\n涼麵"
    "\\n火鍋";

// ---- Repeated ids ----

// A list line of a hand-edited file: its id, and its ranks as (id, name).
std::string list_line(std::uint32_t id, std::vector<std::pair<std::uint32_t, std::string>> ranks) {
  // The ranks are joined by LF and then escaped, so the whole rank text fits in one TAB-separated
  // field of the list line.
  std::string lines;
  for (const auto& [rank_id, name] : ranks) {
    if (!lines.empty()) lines += "\n";
    lines += std::to_string(rank_id) + "\t1\t" + name + "\t";
  }
  // The fields after the rank text are fixed values that make a complete current-format list line,
  // so only the ids differ between cases.
  return "L\t" + std::to_string(id) + "\t名單" + std::to_string(id) + "\t0\t1\t0\t0\t" +
         escape_field(lines) + "\t甲\t0\t0\t0\t1\t100\t1\t\n";
}

// A record of list `list_id` naming rank `prize_id`.
std::string record_line(std::uint32_t list_id, std::uint32_t prize_id) {
  // The record is not voided and belongs to the round; only its list id and rank id vary, which is
  // what the repeated-id cases look at.
  return "R\tt\t" + std::to_string(list_id) + "\t0\t1\tl\tp\tw\t" + std::to_string(prize_id) +
         "\t\n";
}

TEST(DataFileIds, RepeatedIdsGetFreshOnes) {
  struct Case {
    const char* what;
    std::string lines;
    std::vector<std::uint32_t> list_ids;
    std::vector<std::vector<std::uint32_t>> rank_ids;
  };
  // Repeats are settled by order: the later rank or list gets the next free id, and a fresh rank
  // id also skips the ids its list's records name, so with ranks 3, 3 and a record of rank 8 the
  // second 3 becomes 9; the record of list 2 names a list that is absent and changes nothing.
  const Case cases[] = {
      {"no repeats stay as they are",
       list_line(4, {{2, "a"}, {1, "b"}}) + list_line(9, {}),
       {4, 9},
       {{2, 1}, {}}},
      {"two ranks of one id in a list: the second gets the next id",
       list_line(1, {{3, "a"}, {3, "b"}, {2, "c"}}),
       {1},
       {{3, 4, 2}}},
      {"three of one id", list_line(1, {{5, "a"}, {5, "b"}, {5, "c"}}), {1}, {{5, 6, 7}}},
      {"a fresh rank id passes over the ids the list's records name",
       list_line(1, {{3, "a"}, {3, "b"}}) + record_line(1, 8) + record_line(2, 20),
       {1},
       {{3, 9}}},
      {"a hand-typed rank, then a rank of the id it was given",
       "L\t1\tn\t0\t1\t0\t0\t三獎*5\\n1\\t1\\tb\\t\t甲\t0\t0\t0\t1\t100\t1\t\n",
       {1},
       {{1, 2}}},
      {"the same rank id in two lists is no repeat",
       list_line(1, {{1, "a"}, {2, "b"}}) + list_line(2, {{1, "a"}, {2, "b"}}),
       {1, 2},
       {{1, 2}, {1, 2}}},
      {"two lists of one id: the second gets an id above every list and record",
       list_line(3, {{1, "a"}}) + list_line(3, {{1, "a"}, {1, "b"}}) + list_line(2, {}) +
           record_line(7, 1),
       {3, 8, 2},
       {{1}, {1, 2}, {}}},
      {"repeats at the top of the id range take the free ids from 1",
       list_line(4294967295u, {{4294967295u, "a"}, {4294967295u, "b"}, {1, "c"}}) +
           list_line(4294967295u, {}),
       {4294967295u, 1},
       {{4294967295u, 2, 1}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The header, the default settings line and the END are the same around every case, so only
    // the list and record lines differ.
    std::optional<SaveData> d =
        parse_data_file("VOZAZAZ\t1\nS\t0.7\t0\t6\t0\t0\n" + c.lines + "END\n");
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->lists.size(), c.list_ids.size());
    for (std::size_t i = 0; i < c.list_ids.size(); ++i) {
      EXPECT_EQ(d->lists[i].id, c.list_ids[i]) << "list " << i;
      std::vector<std::uint32_t> ranks;
      for (const Prize& p : d->lists[i].prizes) ranks.push_back(p.id);
      EXPECT_EQ(ranks, c.rank_ids[i]) << "list " << i;
    }
  }
}

std::string old_format_text() {
  // The list line stops after its text field and the record after its winner, as lines of the
  // older format did; the record's list id 8 is higher than every list id.
  return std::string("VOZAZAZ\t1\nS\t0.5\t0\t6\t0\t0\n") + "L\t3\t午餐\t0\t1\t1\t0\t\t" +
         kOldLunch + "\n" + "R\t2020-01-01 00:00:00\t8\t0\t1\t舊\t\t王\nEND\n";
}

TEST(DataFileUpgrade, OldListLinesAreUpgraded) {
  std::optional<SaveData> d = parse_data_file(old_format_text());
  ASSERT_TRUE(d.has_value());
  ASSERT_EQ(d->lists.size(), 2u);
  const DrawList& old = d->lists[0];
  EXPECT_EQ(old.mode, ListMode::Wheel);  // mode 1 reads as the wheel
  EXPECT_FALSE(old.last_first || old.whole_prize || old.use_numbers);
  EXPECT_EQ(old.range_from, 1u);
  EXPECT_EQ(old.range_to, 100u);
  EXPECT_TRUE(old.zero_pad);
  EXPECT_TRUE(old.excluded.empty());
  // The exact older default text is replaced by the current one.
  EXPECT_EQ(old.text, default_lunch_text());
  // The added ball-machine list takes an id above the lists' and the records'.
  EXPECT_TRUE(draw_lists_equal(d->lists[1], new_number_list(9, "抽獎機")));
}

TEST(DataFileUpgrade, OnlyTheExactOldLunchTextIsReplaced) {
  std::string old(kOldLunch);
  // Pins the length of the older default text after unescaping, so an edit to the constant shows
  // up here instead of as a mysterious upgrade failure.
  EXPECT_EQ(unescape_field(old).size(), 113u);
  // Appending one item makes the text differ from the older default, so it must be kept word for
  // word.
  std::string text = replace_once(old_format_text(), old, old + "\\n自訂");
  std::optional<SaveData> d = parse_data_file(text);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->lists[0].text, unescape_field(old) + "\n自訂");
}

// ---- Loading and writing files ----

TEST(DataFileDisk, WriteTwiceThenLoad) {
  // Writing twice to one path must leave only the data file, with no temporary file next to it,
  // and the second write must fully replace the first.
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("Korvane-Ruvella資料.dat");
  SaveData d = busy_state();
  ASSERT_TRUE(write_data_file(default_save_data(), path).ok());
  ASSERT_TRUE(write_data_file(d, path).ok());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Korvane-Ruvella資料.dat"}));
  LoadedData loaded = load_data_file(path);
  EXPECT_FALSE(loaded.message.has_value());
  EXPECT_TRUE(loaded.save_allowed);
  EXPECT_TRUE(save_data_equal(loaded.data, d));
}

TEST(DataFileDisk, MissingFileIsAFirstStart) {
  TempDir dir{kTempPrefix};
  // A missing file is a first start: defaults, no message, saving allowed, and loading creates no
  // file.
  LoadedData loaded = load_data_file(dir.u8file("none.dat"));
  EXPECT_TRUE(save_data_equal(loaded.data, default_save_data()));
  EXPECT_FALSE(loaded.message.has_value());
  EXPECT_TRUE(loaded.save_allowed);
  EXPECT_TRUE(dir.names().empty());
}

TEST(DataFileDisk, UnreadableFileForbidsSaving) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("資料.dat");
  // The file on disk is valid; only the fake read fails, so the test shows a read error alone
  // forbids saving and leaves the file untouched and not renamed.
  write_bytes(path, valid_text());
  ScopedFakePlatform fake;
  fake->failing.insert("read_file");
  LoadedData loaded = load_data_file(path);
  EXPECT_TRUE(save_data_equal(loaded.data, default_save_data()));
  ASSERT_TRUE(loaded.message.has_value());
  EXPECT_NE(loaded.message->find("存檔讀不到"), std::string::npos);
  EXPECT_NE(loaded.message->find("模擬失敗"), std::string::npos);  // names the system's error
  EXPECT_FALSE(loaded.save_allowed);
  EXPECT_EQ(read_bytes(path), valid_text());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"資料.dat"}));
}

TEST(DataFileDisk, FolderInPlaceOfTheFileForbidsSaving) {
  TempDir dir{kTempPrefix};
  // A folder with the data file's name cannot be read as a file; loading must report it, forbid
  // saving and leave the folder in place.
  fs::create_directory(dir.u8file("資料.dat"));
  LoadedData loaded = load_data_file(dir.u8file("資料.dat"));
  EXPECT_FALSE(loaded.save_allowed);
  EXPECT_TRUE(loaded.message.has_value());
  EXPECT_TRUE(fs::is_directory(dir.u8file("資料.dat")));
}

TEST(DataFileDisk, OversizedFileIsLeftAloneAndForbidsSaving) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("資料.dat");
  write_bytes(path, "x");
  // One byte over kMaxDataFileBytes is refused before parsing; the file keeps its size and name
  // and saving is forbidden.
  fs::resize_file(path, kMaxDataFileBytes + 1);  // sparse: costs no disk
  LoadedData loaded = load_data_file(path);
  EXPECT_TRUE(save_data_equal(loaded.data, default_save_data()));
  EXPECT_FALSE(loaded.save_allowed);
  ASSERT_TRUE(loaded.message.has_value());
  EXPECT_NE(loaded.message->find("存檔讀不到"), std::string::npos);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"資料.dat"}));
  EXPECT_EQ(fs::file_size(path), kMaxDataFileBytes + 1);
}

TEST(DataFileDisk, GarbageIsMovedAsideUnderAFreeName) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("Korvane-Ruvella資料.dat");
  write_bytes(path, "garbage");
  // Unparseable content is moved to the same name with a bad-file extension; the data path is then
  // free, so saving is allowed and the message names the new place.
  LoadedData first = load_data_file(path);
  EXPECT_TRUE(save_data_equal(first.data, default_save_data()));
  EXPECT_TRUE(first.save_allowed);
  EXPECT_EQ(first.message,
            "存檔讀不出來，已改用預設名單；原檔留在 " + dir.u8file("Korvane-Ruvella資料.壞檔.txt"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Korvane-Ruvella資料.壞檔.txt"}));
  EXPECT_EQ(read_bytes(dir.u8file("Korvane-Ruvella資料.壞檔.txt")), "garbage");

  // Invalid UTF-8 bytes in front make the file unreadable even though a valid text follows; the
  // first bad-file name is taken, so this one gets the numbered name ending in 2 and the first
  // keeps its content.
  write_bytes(path, "\xFF\xFE not UTF-8 " + valid_text());
  LoadedData second = load_data_file(path);
  EXPECT_EQ(second.message, "存檔讀不出來，已改用預設名單；原檔留在 " +
                                dir.u8file("Korvane-Ruvella資料.壞檔2.txt"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Korvane-Ruvella資料.壞檔.txt",
                                                   "Korvane-Ruvella資料.壞檔2.txt"}));
  EXPECT_EQ(read_bytes(dir.u8file("Korvane-Ruvella資料.壞檔.txt")), "garbage");
}

TEST(DataFileDisk, FailedMoveAsideSaysTheFileStayedAndForbidsSaving) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("資料.dat");
  write_bytes(path, "garbage");
  ScopedFakePlatform fake;
  fake->failing.insert("move_file");
  // With the move failing, the file stays at its path, so saving is forbidden to keep defaults
  // from overwriting it, and the message says where the file still is.
  LoadedData loaded = load_data_file(path);
  EXPECT_TRUE(save_data_equal(loaded.data, default_save_data()));
  EXPECT_FALSE(loaded.save_allowed);
  ASSERT_TRUE(loaded.message.has_value());
  EXPECT_NE(loaded.message->find("原檔還在 " + path), std::string::npos);
  EXPECT_EQ(loaded.message->find("原檔留在"), std::string::npos);
  EXPECT_EQ(read_bytes(path), "garbage");
}

TEST(DataFileDisk, OldFormatIsBackedUpExactlyOnce) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("Korvane-Ruvella資料.dat");
  const std::string backup = dir.u8file("Korvane-Ruvella資料.舊版備份.dat");
  const std::string old = old_format_text();
  write_bytes(path, old);
  // Loading an older-format file copies it byte for byte to a backup name and reports nothing.
  LoadedData loaded = load_data_file(path);
  EXPECT_FALSE(loaded.message.has_value());
  EXPECT_TRUE(loaded.save_allowed);
  ASSERT_EQ(loaded.data.lists.size(), 2u);
  EXPECT_EQ(read_bytes(backup), old);

  // Saved in the new form, then an old file appears again: the first backup stays.
  ASSERT_TRUE(write_data_file(loaded.data, path).ok());
  EXPECT_TRUE(save_data_equal(load_data_file(path).data, loaded.data));
  // A second older file must not replace the existing backup, so the folder still holds only the
  // data file and that first backup.
  write_bytes(path, replace_once(old, "午餐", "晚餐"));
  load_data_file(path);
  EXPECT_EQ(read_bytes(backup), old);
  EXPECT_EQ(dir.names().size(), 2u);
}

TEST(DataFileDisk, NewFormatMakesNoBackup) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("d.dat");
  // A current-format file needs no upgrade and so gets no backup.
  write_bytes(path, valid_text());
  load_data_file(path);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.dat"}));
}

TEST(DataFileDisk, FailedWritesLeaveTheDataFileIntact) {
  // Whether writing the new file or replacing the old one fails, the error names the failing step
  // and the data file keeps its previous bytes.
  for (const char* step : {"write_new_file", "replace_file"}) {
    TempDir dir{kTempPrefix};
    const std::string path = dir.u8file("資料.dat");
    ASSERT_TRUE(write_data_file(default_save_data(), path).ok());
    const std::string before = read_bytes(path);
    ScopedFakePlatform fake;
    fake->failing.insert(step);
    Status s = write_data_file(busy_state(), path);
    EXPECT_FALSE(s.ok()) << step;
    EXPECT_NE(s.error().message.find(step), std::string::npos);
    EXPECT_EQ(read_bytes(path), before) << step;
  }
  // A replace that fails leaves no temporary file behind: the next save writes
  // a whole new one anyway.
  TempDir dir{kTempPrefix};
  // Starting from an empty folder, the failed replace must leave no temporary file and create no
  // data file.
  ScopedFakePlatform fake;
  fake->failing.insert("replace_file");
  EXPECT_FALSE(write_data_file(default_save_data(), dir.u8file("資料.dat")).ok());
  EXPECT_TRUE(dir.names().empty());
}

TEST(DataFileDisk, RealWriteFailureIsReported) {
  TempDir dir{kTempPrefix};
  // The folder does not exist, so the real platform fails the write and it is reported.
  EXPECT_FALSE(write_data_file(default_save_data(), dir.u8file("no-folder/資料.dat")).ok());
}

TEST(DataFileDisk, NoListsIsNeverWritten) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("d.dat");
  ASSERT_TRUE(write_data_file(default_save_data(), path).ok());
  SaveData empty = default_save_data();
  empty.lists.clear();
  // A state without lists is refused before anything is written, so the file from the first save
  // still parses.
  EXPECT_FALSE(write_data_file(empty, path).ok());
  EXPECT_TRUE(parse_data_file(read_bytes(path)).has_value());
}

TEST(DataFilePaths, ReplaceExtension) {
  // Only the part after the last dot of the last path component is replaced; dots in folder names
  // count for neither slash kind, and a name without a dot gets the extension appended.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/Korvane-Ruvella資料.dat", "/a/Korvane-Ruvella資料.tmp"},
      {"/a.b/data", "/a.b/data.tmp"},
      {"data", "data.tmp"},
      {"x.y.dat", "x.y.tmp"},
      {"C:\\a.b\\data", "C:\\a.b\\data.tmp"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(replace_extension(in, "tmp"), out) << in;
  // The new extension may hold a dot of its own and is inserted as given.
  EXPECT_EQ(replace_extension("/a/資料.dat", "壞檔2.txt"), "/a/資料.壞檔2.txt");
}

TEST(DataFilePaths, TemporaryNeverTheDataFileItself) {
  TempDir dir{kTempPrefix};
  // The data file already ends in .tmp, so swapping the extension cannot yield a different
  // temporary name; after the failed replace the file must still hold the first save.
  const std::string path = dir.u8file("saved.tmp");
  ASSERT_TRUE(write_data_file(default_save_data(), path).ok());
  ScopedFakePlatform fake;
  fake->failing.insert("replace_file");
  EXPECT_FALSE(write_data_file(busy_state(), path).ok());
  EXPECT_TRUE(save_data_equal(*parse_data_file(read_bytes(path)), default_save_data()));
}

// ---- Hostile files ----

TEST(DataFileHostile, DamagedFilesNeverCrashTheReader) {
  const std::string good = valid_text();
  const std::string body = good.substr(0, good.size() - 4);
  // The texts cover NUL bytes, a 10 MiB line, millions of TABs, 20000 ranks with the largest ids,
  // numbers too large for 32 bits, dangling backslashes, a million blank lines and an END without
  // its LF.
  std::string huge_line = "L\t1\tx\t0\t1\t0\t0\t";
  huge_line.append(10 * 1024 * 1024, 'a');
  std::string tabs(5 * 1024 * 1024, '\t');
  std::string many_ranks = "L\t1\tx\t0\t1\t0\t18446744073709551615\t";
  for (int i = 0; i < 20000; ++i) many_ranks += "4294967295\\t4294967295\\t\\t\\n";
  many_ranks += "\ttext";

  // The explicit lengths keep the embedded NUL bytes, which would otherwise end the literal early.
  const std::string texts[] = {
      std::string("VOZAZAZ\t1\n\0\0\0\nEND\n", 18),
      body + std::string("L\t1\t\0name\t1\t1\t2\t0\t\t\0\n", 22) + "END\n",
      body + huge_line + "\nEND\n",
      body + "L" + tabs + "\nEND\n",
      body + "R" + tabs + "\nEND\n",
      body + "S" + tabs + "\nEND\n",
      body + many_ranks + "\nEND\n",
      body + "L\t4294967295\tx\t1\t4294967295\t2\t99999999999999999\t\t\nEND\n",
      body + "S\t1e38\t1\t-1e38\t1\t18446744073709551615\nEND\n",
      body + "L\t1\tx\t0\t1\t0\t0\t\\\\\\\t\\\nEND\n",
      "VOZAZAZ\t1\n" + std::string(1000000, '\n') + "L\t1\tx\t0\t1\t0\t0\t\t\nEND",
  };
  for (const std::string& text : texts) {
    std::optional<SaveData> d = parse_data_file(text);
    // Rejecting a text is allowed; only what the reader accepts has to keep every value in range.
    if (!d) continue;
    ASSERT_FALSE(d->lists.empty());
    EXPECT_LT(d->current, d->lists.size());
    EXPECT_FALSE(std::isnan(d->volume));
    EXPECT_GE(d->volume, 0.0f);
    EXPECT_LE(d->volume, 1.0f);
    EXPECT_GE(d->spin_seconds, 2.0f);
    EXPECT_LE(d->spin_seconds, 20.0f);
    for (const DrawList& l : d->lists) {
      EXPECT_TRUE(l.prizes.empty() ? l.cursor == 0 : l.cursor < l.prizes.size());
      EXPECT_GE(l.per_press, 1u);
      EXPECT_LE(l.per_press, 50u);
      for (const Prize& p : l.prizes) EXPECT_TRUE(p.places >= 1 && p.places <= 9999);
    }
    // Whatever was read can be written and read back.
    std::optional<SaveData> again = parse_data_file(serialize_data(*d));
    ASSERT_TRUE(again.has_value());
  }
}

TEST(DataFileHostile, ManyListsAndRandomBytesLoad) {
  TempDir dir{kTempPrefix};
  SaveData d = default_save_data();
  // Copies of list 2 with ids 1 to 100000 make a large but valid file, which must load without a
  // message.
  d.lists.resize(100000, d.lists[2]);
  for (std::size_t i = 0; i < d.lists.size(); ++i)
    d.lists[i].id = static_cast<std::uint32_t>(i + 1);
  const std::string path = dir.u8file("d.dat");
  ASSERT_TRUE(write_data_file(d, path).ok());
  LoadedData loaded = load_data_file(path);
  EXPECT_FALSE(loaded.message.has_value());
  EXPECT_EQ(loaded.data.lists.size(), 100000u);

  std::string noise;
  std::uint32_t x = 12345;
  // A fixed-seed linear congruential step makes the same 1 MiB of noise each run; the top byte of
  // the state is taken because the low bits of such a step repeat with short periods.
  for (int i = 0; i < 1 << 20; ++i) {
    x = x * 1664525u + 1013904223u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  write_bytes(path, noise);
  // The noise does not parse, so it is moved aside under the bad-file name with its bytes intact,
  // and saving stays allowed.
  loaded = load_data_file(path);
  EXPECT_TRUE(loaded.save_allowed);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"d.壞檔.txt"}));
  EXPECT_EQ(read_bytes(dir.u8file("d.壞檔.txt")), noise);
}

}  // namespace
}  // namespace kv
