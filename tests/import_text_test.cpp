// Decoding file bytes, guessing the shape of a text, walking items and lines,
// the CSV/TSV table parser, header cells and list extraction.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import/table.h"
#include "import/text_decode.h"
#include "platform/fake/fake_platform.h"

namespace kv {
namespace {

using Strings = std::vector<std::string>;

// Builds a byte string from small integers, one char each, so bytes above 0x7F need no hex escapes
// in a literal, where an escape runs on into any hex digit that follows.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// ---- decode_text_bytes ----

struct DecodeCase {
  // text is std::nullopt where the bytes must be refused as not text.
  const char* what;
  std::string input;
  std::optional<std::string> text;
};

TEST(DecodeTextBytes, ByteOrderMarksZeroBytesAndUtf8) {
  // From the cases: a byte order mark alone gives empty text and is otherwise dropped, a zero byte
  // refuses any input not marked UTF-16, and a marked UTF-16 input of odd length loses its last
  // byte while zero units stay as text.
  const DecodeCase cases[] = {
      {"empty file", "", ""},
      {"only a UTF-8 mark", bytes({0xEF, 0xBB, 0xBF}), ""},
      {"only a UTF-16LE mark", bytes({0xFF, 0xFE}), ""},
      {"only a UTF-16BE mark", bytes({0xFE, 0xFF}), ""},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF王小明\n", "王小明\n"},
      {"UTF-8 without a mark", "甲,乙\r\n", "甲,乙\r\n"},
      {"two plain bytes taken whole", "ab", "ab"},
      {"a zero byte inside", std::string("a\0b", 3), std::nullopt},
      {"a zero byte after the UTF-8 mark", std::string("\xEF\xBB\xBF\0", 4), std::nullopt},
      {"UTF-16LE without a mark has zero bytes", std::string("a\0b\0", 4), std::nullopt},
      {"UTF-16LE", bytes({0xFF, 0xFE, 0x8B, 0x73, 0x0A, 0x00}), "王\n"},
      {"UTF-16BE", bytes({0xFE, 0xFF, 0x73, 0x8B, 0x00, 0x41}), "王A"},
      {"UTF-16 with an odd length loses its last byte", bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), "A"},
      {"UTF-16 zero units are kept as text", bytes({0xFF, 0xFE, 0x00, 0x00}), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_text_bytes(c.input), c.text);
  }
}

TEST(DecodeTextBytes, Big5GoesThroughCodePage950AndUtf8NeverDoes) {
  // The fake platform counts calls by name, which shows whether the code page 950 converter was
  // used.
  ScopedFakePlatform fake;
  // 王小明 (A4FD A470 A9FA) and a comma.
  auto big5 = decode_text_bytes(bytes({0xA4, 0xFD, 0xA4, 0x70, 0xA9, 0xFA, ',', 'A'}));
  ASSERT_TRUE(big5);
  EXPECT_EQ(*big5, "王小明,A");
  EXPECT_EQ(fake->calls["cp950_to_utf8"], 1);

  // Valid UTF-8 is taken as it is, and the count stays at one.
  EXPECT_EQ(decode_text_bytes("王小明"), "王小明");
  EXPECT_EQ(fake->calls["cp950_to_utf8"], 1);
}

TEST(DecodeUtf16, SurrogatesPairOrBecomeReplacementCharacters) {
  // A high surrogate followed by a low one makes one character; any surrogate left unpaired
  // becomes U+FFFD and the unit after it is still decoded, so in the last case the second high
  // surrogate pairs with the low one.
  struct Case {
    const char* what;
    std::string le;
    std::string text;
  } cases[] = {
      {"a pair is one character", bytes({0x40, 0xD8, 0x0B, 0xDF}), "\xF0\xA0\x8C\x8B"},
      {"lone high surrogate at the end", bytes({0x41, 0x00, 0x3D, 0xD8}), "A\xEF\xBF\xBD"},
      {"high surrogate before a plain unit", bytes({0x3D, 0xD8, 0x41, 0x00}),
       "\xEF\xBF\xBD"
       "A"},
      {"lone low surrogate", bytes({0x00, 0xDC, 0x42, 0x00}),
       "\xEF\xBF\xBD"
       "B"},
      {"two high surrogates then a low one", bytes({0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}),
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument chooses big-endian: each case runs as given in little-endian, then with
    // every byte pair swapped as big-endian, and must decode the same.
    EXPECT_EQ(decode_utf16(c.le, false), c.text);
    std::string be = c.le;
    for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    EXPECT_EQ(decode_utf16(be, true), c.text);
  }
}

// ---- Code page 950 as the Windows converter reads it ----

TEST(Cp950, BadBytesBecomeWhatWindowsGivesAndConversionGoesOn) {
  // native_platform() is the platform's own converter, not the fake; a lead byte swallows the byte
  // after it even when that is a newline, an unassigned pair or a lead byte at the end gives one
  // "?", and conversion carries on after it.
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain Big5", bytes({0xA4, 0x40, 'x'}), "一x"},
      {"0x80 alone", bytes({0x80, 'a'}),
       "\xC2\x80"
       "a"},
      {"0xFF alone", bytes({0xFF, 'a'}),
       "\xEF\xA3\xB8"
       "a"},                                                           // U+F8F8
      {"user-defined row 0x81", bytes({0x81, 0x40}), "\xEE\xBA\xB8"},  // U+EEB8
      {"user-defined row 0x8E", bytes({0x8E, 0xA1}), "\xEE\x8D\x90"},  // U+E311 + 63
      {"user-defined row 0xFA", bytes({0xFA, 0x40}), "\xEE\x80\x80"},  // U+E000
      {"euro sign", bytes({0xA3, 0xE1}), "\xE2\x82\xAC"},
      {"a lead byte at the very end", bytes({'a', 0xA4}), "a?"},
      {"a lead byte takes the next byte with it", bytes({0xA4, 0x0A, 'b'}), "?b"},
      {"an unassigned pair", bytes({0xA3, 0xFE, 'c'}), "?c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(native_platform().cp950_to_utf8(c.in), c.out);
  }
}

TEST(Cp950, LongInputsConvertWhole) {
  std::string in;
  std::string expected;
  // 20,000 rounds of three bytes, 60,000 in all, each a Big5 pair and a lone 0xFF; the output must
  // hold every one of them, with nothing cut off.
  for (int i = 0; i < 20000; ++i) {
    in += bytes({0xA4, 0xFD, 0xFF});
    expected += "王\xEF\xA3\xB8";
  }
  EXPECT_EQ(native_platform().cp950_to_utf8(in), expected);
}

// ---- guess_text_shape ----

TEST(GuessTextShape, CountsCommaAndTabLinesOrLooksForSeparators) {
  // From the cases: with three or more non-blank lines the text is a Table once at least 80 % of
  // them hold an ASCII comma or a TAB, else Lines; with fewer it is Split when a mark such as a
  // comma, 、, ; or ； appears, while space, | and / do not count.
  struct Case {
    const char* text;
    TextShape shape;
  } cases[] = {
      {"a,b\nc\nd\n", TextShape::Lines},              // 1 of 3 lines
      {"a,1\nb,2\nc,3\nd,4\ne\n", TextShape::Table},  // 4 of 5: 80 %
      {"a,1\nb,2\nc,3\nd\n", TextShape::Lines},       // 3 of 4: 75 %
      {"a\t1\nb\t2\nc\t3\n", TextShape::Table},
      {"a，1\nb，2\nc，3\n", TextShape::Lines},  // full-width commas do not count
      {"王小明、李四\n張三\n", TextShape::Split},
      {"王小明 李四\n", TextShape::Lines},  // a space alone is not a separator mark
      {"a|b/c\n", TextShape::Lines},
      {"a;b", TextShape::Split},
      {"甲；乙", TextShape::Split},
      {"a,1\n\n\n  \nb,2\n", TextShape::Split},  // blank lines do not make three
      {"", TextShape::Lines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(guess_text_shape(c.text), c.shape);
  }
}

// ---- Items and lines ----

Strings all_items(std::string_view text) {
  // Collects every item until the cursor runs out; an empty text still yields one empty item.
  ItemCursor cur(text);
  Strings out;
  while (auto it = next_separated_item(cur)) out.emplace_back(*it);
  return out;
}

TEST(SeparatedItems, EverySeparatorCutsAndEmptiesRemain) {
  // Each separator cuts on its own, so the two spaces after 乙 leave one empty item between them,
  // and a comma at either end leaves an empty item there.
  EXPECT_EQ(all_items("甲，乙  丙/丁"), (Strings{"甲", "乙", "", "丙", "丁"}));
  EXPECT_EQ(all_items(",a"), (Strings{"", "a"}));
  // Besides both commas, space and /, the separators include |, ;, ；, 、, the ideographic space,
  // TAB and LF.
  EXPECT_EQ(all_items("a|b;c；d、e\u3000f\tg\nh"),
            (Strings{"a", "b", "c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(all_items("a,"), (Strings{"a", ""}));
  EXPECT_EQ(all_items(""), (Strings{""}));
}

TEST(SkipItems, SkipsNonBlankOnesAndReturnsTheNextTrimmed) {
  {
    // skip_lines passes over two non-blank lines, x and y, without counting the blank one, and
    // returns the next non-blank line trimmed, leaving the cursor just after it.
    LineCursor cur("x\n\ny\n  z  \nw");
    EXPECT_EQ(skip_lines(cur, 2), "z");
    EXPECT_EQ(next_line(cur), "w");  // the cursor stands behind z
  }
  {
    LineCursor cur("x\n\ny\n");
    // Only two non-blank lines exist, so after skipping them nothing is left to return.
    EXPECT_EQ(skip_lines(cur, 2), std::nullopt);
  }
  {
    // Empty items are not counted either: after 甲 is skipped and the empty item passed over, 乙
    // comes back.
    ItemCursor cur("甲，，乙 丙");
    EXPECT_EQ(skip_split_items(cur, 1), "乙");
    EXPECT_EQ(next_separated_item(cur), "丙");
  }
  {
    ItemCursor cur("a b");
    // Skipping both items leaves none, so the result is std::nullopt.
    EXPECT_EQ(skip_split_items(cur, 2), std::nullopt);
  }
}

TEST(NextLine, CutsAtLfAndDropsTheCrBeforeIt) {
  // The text holds LF, so only a CR right before LF is dropped and a lone CR stays inside its
  // line; a final LF starts no extra empty line.
  LineCursor cur("a\r\nb\rc\n\nd\n");
  Strings lines;
  while (auto l = next_line(cur)) lines.emplace_back(*l);
  EXPECT_EQ(lines, (Strings{"a", "b\rc", "", "d"}));
}

// ---- parse_table_text ----

TEST(ParseTableText, CsvAndTsvCells) {
  // A TAB anywhere in the text makes TAB the delimiter for every line, not just the one holding
  // it; a quoted line break becomes one space per character, and lines holding only delimiters or
  // spaces give no row.
  struct Case {
    const char* what;
    std::string text;
    TableRows rows;
  } cases[] = {
      {"quoted comma", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
      {"text after the closing quote joins", "\"ab\"cd,e", {{"abcd", "e"}}},
      {"quote inside an unquoted cell stays", "a\"b,c", {{"a\"b", "c"}}},
      {"spaces before an opening quote dropped", "  \"x,y\" ,z", {{"x,y", "z"}}},
      {"quoted line break becomes a space", "\"a\nb\",c\nd", {{"a b", "c"}, {"d"}}},
      {"quoted CR LF becomes two spaces", "\"a\r\nb\"", {{"a  b"}}},
      {"CR outside quotes dropped", "a\rb,c\r\n", {{"ab", "c"}}},
      {"TAB anywhere makes TAB the only delimiter", "a,b\tc\nd,e", {{"a,b", "c"}, {"d,e"}}},
      {"empty and delimiter-only lines vanish", "\n,,\n  ,  \na\n\n", {{"a"}}},
      {"cells are trimmed, ideographic space too", "\u3000王\u3000, 李 ", {{"王", "李"}}},
      {"rows keep their own lengths", "a,b,c\nd\n,e", {{"a", "b", "c"}, {"d"}, {"", "e"}}},
      {"unclosed quote ends at the end", "a,\"b,c\nd", {{"a", "b,c d"}}},
      {"quote as the last character", "a,\"b\"", {{"a", "b"}}},
      {"empty quoted cell", "\"\",x", {{"", "x"}}},
      {"only a quote", "\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_table_text(c.text), c.rows);
  }
}

// ---- find_header_cell ----

TEST(FindHeaderCell, NamesBeforeNumbersWithinSixRows) {
  // A cell whose whole trimmed text is a name word beats any number word, even in a later row;
  // letters match in any case, only the first six non-blank rows are searched, and HeaderCell
  // counts rows without blank lines, row first, then column.
  struct Case {
    const char* what;
    std::string text;
    std::optional<HeaderCell> cell;
  } cases[] = {
      {"name header in a later row beats a number header", "x\ny\n編號,a\nz\nb,c,姓名\n",
       HeaderCell{4, 2}},
      {"number header alone", "1\n序號,部門\n", HeaderCell{1, 0}},
      {"case does not matter", "NAME,x\n", HeaderCell{0, 0}},
      {"ID", "x,Id\n", HeaderCell{0, 1}},
      {"trimmed whole cell only", " 姓名 \n", HeaderCell{0, 0}},
      {"longer cell does not match", "姓名：\n員工編號碼\n", std::nullopt},
      {"row 6 is too late", "1\n2\n3\n4\n5\n6\n姓名\n", std::nullopt},
      {"blank lines do not count as rows", "\n\n\n\n\n\n1\n2\n3\n4\n5\n姓名\n", HeaderCell{5, 0}},
      {"first name word in reading order", "店名,name\n", HeaderCell{0, 0}},
      {"nothing", "王小明\n李四\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_header_cell(c.text), c.cell);
  }
}

// ---- parse_list_text ----

ImportOptions opts(TextShape shape, std::size_t column = 0, std::optional<std::size_t> second = {},
                   std::size_t skip = 0, bool dedupe = false) {
  // Builds options in one call; second_column stays empty when no second column is joined.
  ImportOptions o;
  o.shape = shape;
  o.column = column;
  o.second_column = second;
  o.skip_rows = skip;
  o.dedupe = dedupe;
  return o;
}

TEST(ParseListText, ShapesColumnsAndSkippedRows) {
  // A header row, then rows of three, two and one cells.
  const std::string table = "編號,姓名,部門\n1,王小明,業務\n2,李四\n3\n";
  struct Case {
    const char* what;
    std::string text;
    ImportOptions options;
    Strings entries;
  } cases[] = {
      {"lines trimmed, blanks left out",
       "  王小明 \n\n李 四\n",
       opts(TextShape::Lines),
       {"王小明", "李 四"}},
      {"lines skipped",
       "姓名\n\n王小明\n李四\n",
       opts(TextShape::Lines, 0, {}, 1),
       {"王小明", "李四"}},
      {"split at a space too", "王 小明、李四", opts(TextShape::Split), {"王", "小明", "李四"}},
      {"split items skipped", "a,,b,c", opts(TextShape::Split, 0, {}, 2), {"c"}},
      {"table column", table, opts(TextShape::Table, 1, {}, 1), {"王小明", "李四"}},
      {"table second column joined",
       table,
       opts(TextShape::Table, 1, 2, 1),
       {"王小明 業務", "李四"}},
      {"second column equal to the column is taken once",
       table,
       opts(TextShape::Table, 1, 1, 1),
       {"王小明", "李四"}},
      {"short row gives text only through the second column",
       table,
       opts(TextShape::Table, 2, 0, 1),
       {"業務 1", "2", "3"}},
      {"column beyond every row", table, opts(TextShape::Table, 9), {}},
      {"skip beyond the rows", table, opts(TextShape::Table, 0, {}, 10), {}},
      {"skip beyond the lines", "a\nb\n", opts(TextShape::Lines, 0, {}, 2), {}},
      {"skip beyond the items", "a b", opts(TextShape::Split, 0, {}, 5), {}},
      {"weights stay as written", "王小明*3\n", opts(TextShape::Lines), {"王小明*3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_list_text(c.text, c.options).entries, c.entries);
  }
}

// Duplicates are exact matches, so wang and WANG stay distinct; 王小明 appears three times, giving
// two duplicates, reported whether or not dedupe removes them, and dedupe keeps the first of each
// in order.
TEST(ParseListText, DuplicatesAreCountedWhetherOrNotRemoved) {
  const std::string text = "王小明\n李四\n王小明\n王小明\nwang\nWANG\n";
  auto kept = parse_list_text(text, opts(TextShape::Lines));
  EXPECT_EQ(kept.entries.size(), 6u);
  EXPECT_EQ(kept.duplicates, 2u);
  auto deduped = parse_list_text(text, opts(TextShape::Lines, 0, {}, 0, true));
  EXPECT_EQ(deduped.entries, (Strings{"王小明", "李四", "wang", "WANG"}));
  EXPECT_EQ(deduped.duplicates, 2u);
}

// ---- Old Mac line ends ----

// Old Mac files end their lines in CR alone; only a text without any LF is
// read that way, so a stray CR in a CR LF or LF text stays where it was.
TEST(OldMacLineEnds, EachCrEndsALineWhenTheTextHoldsNoLf) {
  {
    // With no LF in the text each CR ends a line, an empty line between two CRs is kept, and
    // next_line does not trim.
    LineCursor cur("a\rb\r\r c \r");
    Strings lines;
    while (auto l = next_line(cur)) lines.emplace_back(*l);
    EXPECT_EQ(lines, (Strings{"a", "b", "", " c "}));
    LineCursor skip("姓名\r\r王小明\r李四");
    EXPECT_EQ(skip_lines(skip, 1), "王小明");
  }
  // guess_text_shape follows the same rule: three CR-ended comma lines are a Table, but a single
  // LF makes the CR text one line, which is Split.
  EXPECT_EQ(guess_text_shape("王小明\r李四\r張三\r"), TextShape::Lines);
  EXPECT_EQ(guess_text_shape("a,1\rb,2\rc,3\r"), TextShape::Table);
  EXPECT_EQ(guess_text_shape("a,1\rb,2\rc,3\n"), TextShape::Split);  // one LF: one line
  // The table parser splits this text at CR as well and turns a quoted CR into a space, as it does
  // for a quoted LF.
  EXPECT_EQ(parse_table_text("編號,姓名\r1,\"王, 小明\"\r2,\"李\r四\"\r"),
            (TableRows{{"編號", "姓名"}, {"1", "王, 小明"}, {"2", "李 四"}}));
  // Once the text holds an LF the usual rule returns: a CR outside quotes is dropped, so a and b
  // join into ab.
  EXPECT_EQ(parse_table_text("a\rb,c\r\nd\r"), (TableRows{{"ab", "c"}, {"d"}}));
  EXPECT_EQ(parse_list_text("王小明\r李四\r", opts(TextShape::Lines)).entries,
            (Strings{"王小明", "李四"}));
  // Table shape with one row skipped drops the quoted header 姓名 and keeps the names below it.
  EXPECT_EQ(parse_list_text("\"姓名\"\r王小明\r李四", opts(TextShape::Table, 0, {}, 1)).entries,
            (Strings{"王小明", "李四"}));
}

}  // namespace
}  // namespace kv
