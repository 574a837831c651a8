// The one UTF-8 reader and writer, the UTF-16 joiner, the character counting
// and cutting and the byte order marks every layer uses, and the bounded
// whole-file read shared by the systems' read_file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/read_limited.h"
#include "platform/utf8.h"

namespace kv {
namespace {

// Each character of `bytes` with the number of bytes it took.
std::vector<std::pair<char32_t, std::size_t>> decode_all(std::string_view bytes) {
  std::vector<std::pair<char32_t, std::size_t>> out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t before = pos;
    const char32_t c = decode_utf8(bytes, pos);
    out.emplace_back(c, pos - before);
  }
  return out;
}

TEST(Utf8, DecodesWellFormedAndReplacesIllFormedOneByteAtATime) {
  using Chars = std::vector<std::pair<char32_t, std::size_t>>;
  struct Case {
    std::string bytes;
    Chars want;
  } cases[] = {
      {std::string("a\0", 2), {{U'a', 1}, {0, 1}}},
      {"\xC2\x80\xDF\xBF", {{0x80, 2}, {0x7FF, 2}}},
      {"店\xEF\xBF\xBD", {{U'店', 3}, {0xFFFD, 3}}},  // a real U+FFFD is three bytes
      {"\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF", {{0x20000, 4}, {0x10FFFF, 4}}},
      {"\xC0\xAF", {{0xFFFD, 1}, {0xFFFD, 1}}},                   // overlong, two bytes
      {"\xE0\x80\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // overlong, three
      {"\xED\xA0\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},  // a surrogate
      {"\xF4\x90\x80\x80", Chars(4, {0xFFFD, 1})},                // above U+10FFFF
      {"\xF5\x80\x80\x80", Chars(4, {0xFFFD, 1})},                // no such lead byte
      {"\xE5\xBA", {{0xFFFD, 1}, {0xFFFD, 1}}},                   // cut short
      {"\xE5\x41\x42", {{0xFFFD, 1}, {U'A', 1}, {U'B', 1}}},      // a lead without its trail
      {"\xFF\x80", {{0xFFFD, 1}, {0xFFFD, 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode_all(c.bytes), c.want) << testing::PrintToString(c.bytes);
}

TEST(Utf8, EncodesEveryScalarValueAsItDecodes) {
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text.clear();
    append_utf8(text, c);
    const std::size_t len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const auto shown = static_cast<std::uint32_t>(c);
    ASSERT_EQ(text.size(), len) << std::hex << shown;
    std::size_t pos = 0;
    ASSERT_EQ(decode_utf8(text, pos), c) << std::hex << shown;
    ASSERT_EQ(pos, len) << std::hex << shown;
  }
}

TEST(Utf8, WritesTheReplacementForWhatIsNoCharacter) {
  for (char32_t c :
       {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string out = "x";
    append_utf8(out, c);
    EXPECT_EQ(out, "x\uFFFD") << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Utf16, JoinsPairsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string units;
    std::u32string want;
  } cases[] = {
      {u"王𠮷", U"王𠮷"},
      {std::u16string(u"a\0b", 3), std::u32string(U"a\0b", 3)},  // a zero is a character
      {{0xD842}, U"\uFFFD"},                                     // a high one at the end
      {{0xD842, u'a'}, U"\uFFFDa"},                              // not followed by a low one
      {{0xDFB7, u'a'}, U"\uFFFDa"},                              // a low one alone
      {{0xD842, 0xD842, 0xDFB7}, U"\uFFFD𠮷"},                   // the second high one pairs
      {{0xDFB7, 0xD842}, U"\uFFFD\uFFFD"},                       // the wrong way round
  };
  for (const Case& c : cases) {
    std::u32string got;
    const auto unit = [&](std::size_t k) { return c.units[k]; };
    for (std::size_t i = 0; i < c.units.size();) got.push_back(next_utf16(unit, c.units.size(), i));
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.units);
  }
}

// ---- counting and cutting ----
// Every rule that counts or cuts by characters, on the same texts: a character
// is what decode_utf8 reads in one step, so a bad byte is one of its own.
TEST(Chars, CountCutTruncateAndSplitAgree) {
  struct Case {
    std::string text;
    std::size_t n;
    std::size_t count;      // char_count(text)
    std::string cut;        // cut_to_chars(text, n)
    std::string truncated;  // truncate_chars(text, n)
  } cases[] = {
      {"abcdef", 4, 6, "abcd", "abc…"},
      {"ab", 1, 2, "a", "…"},
      {"a", 1, 1, "a", "a"},
      {"abc", 2, 3, "ab", "a…"},
      {"abc", 12, 3, "abc", "abc"},  // n past the end
      {"abc", 0, 3, "", ""},         // n = 0
      {"", 0, 0, "", ""},
      {"", 3, 0, "", ""},
      {"王小明", 3, 3, "王小明", "王小明"},
      {"王小明明", 3, 4, "王小明", "王小…"},
      {"王小明", 1, 3, "王", "…"},
      {"新名單", 2, 3, "新名", "新…"},
      {"阿美族 Pangcah 名單", 9, 14, "阿美族 Pangc", "阿美族 Pang…"},
      // Extension B ideographs are four bytes each and one character.
      {"\U00020B9F\U0002A6A5\U00020000\U00020001", 3, 4, "\U00020B9F\U0002A6A5\U00020000",
       "\U00020B9F\U0002A6A5…"},
      {"\U00020B9F\U0002A6A5\U00020000", 3, 3, "\U00020B9F\U0002A6A5\U00020000",
       "\U00020B9F\U0002A6A5\U00020000"},
      {"𠀋a", 1, 2, "𠀋", "…"},
      // A letter with a combining mark is two characters.
      {"e\u0301x", 2, 3, "e\u0301", "e…"},
      {"e\u0301x", 3, 3, "e\u0301x", "e\u0301x"},
      // Bad bytes: each is one character, and the next byte starts the next.
      {"\xFFxy", 2, 3, "\xFFx", "\xFF…"},
      {"王\x80\x80", 1, 3, "王", "…"},   // stray trail bytes do not join 王
      {"\xC0\xAFx", 1, 3, "\xC0", "…"},  // overlong
      // A sequence cut in the middle, then more text: one character per byte.
      {"\xE7\x8Ez", 1, 3, "\xE7", "…"},
      {"\xE7\x8Ez", 2, 3, "\xE7\x8E", "\xE7…"},
      {"王\xF0\xA0\x80", 2, 4, "王\xF0", "王…"},  // Extension B without its last byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " to " + std::to_string(c.n));
    EXPECT_EQ(char_count(c.text), c.count);
    EXPECT_EQ(cut_to_chars(c.text, c.n), c.cut);
    const std::string truncated = truncate_chars(c.text, c.n);
    EXPECT_EQ(truncated, c.truncated);
    EXPECT_LE(char_count(truncated), c.n);
    if (is_valid_utf8(c.text)) {
      EXPECT_TRUE(is_valid_utf8(truncated));
    }
    // The split gives the same characters: as many, and the first n make the cut.
    const std::vector<std::string_view> chars = utf8_chars(c.text);
    EXPECT_EQ(chars.size(), c.count);
    std::string joined, first_n;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      joined += chars[i];
      if (i < c.n) first_n += chars[i];
    }
    EXPECT_EQ(joined, c.text);
    EXPECT_EQ(first_n, c.cut);
  }
}

TEST(Chars, CutsNeverSplitASequence) {
  const std::string name = "陳\U00020B9F美𠀋麗";
  for (std::size_t n = 0; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const std::string truncated = truncate_chars(name, n);
    const std::string_view cut = cut_to_chars(name, n);
    EXPECT_TRUE(is_valid_utf8(truncated));
    EXPECT_TRUE(is_valid_utf8(cut));
    EXPECT_EQ(char_count(truncated), std::min<std::size_t>(n, 5));
    EXPECT_EQ(char_count(cut), std::min<std::size_t>(n, 5));
  }
}

TEST(Bom, OneMarkOrEveryLeadingMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text, one, every;
  } cases[] = {
      {"", "", ""},
      {bom, "", ""},
      {bom + "王", "王", "王"},
      {bom + bom + "x", bom + "x", "x"},
      {"x" + bom, "x" + bom, "x" + bom},     // only leading marks go
      {"\xEF\xBB", "\xEF\xBB", "\xEF\xBB"},  // half a mark stays
      {" " + bom, " " + bom, " " + bom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_bom(c.text), c.one) << testing::PrintToString(c.text);
    EXPECT_EQ(drop_leading_boms(c.text), c.every) << testing::PrintToString(c.text);
  }
}

// Hands out `data` in pieces of at most `piece` bytes, or fails at `fail_at`.
struct ScriptedReads {
  std::string data;
  std::size_t piece = 65536;
  std::size_t fail_at = std::string::npos;
  std::size_t at = 0;
  Result<std::size_t> operator()(char* buf, std::size_t want) {
    if (at >= fail_at) return Error{"讀不到 x", 5};
    const std::size_t n = std::min({want, piece, data.size() - at});
    data.copy(buf, n, at);
    at += n;
    return n;
  }
};

TEST(ReadLimited, TakesTheWholeFileAndStopsPastTheLimit) {
  const std::string big(200'000, 'k');
  {
    // Pieces that do not fill the buffer, across several buffers.
    FileRead r = read_limited("x", big.size(), big.size(), ScriptedReads{big, 1000});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, big);
  }
  {
    // The file grew after its size was taken: no more than limit + 1 bytes are read.
    ScriptedReads reads{big};
    FileRead r = read_limited("x", 10, 100'000, std::ref(reads));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FileErrorKind::TooLarge);
    EXPECT_EQ(reads.at, 100'001u);
  }
  {
    // The stated size alone turns it away, before any read.
    ScriptedReads reads{big};
    FileRead r = read_limited("x", big.size(), 10, std::ref(reads));
    EXPECT_EQ(r.failure.kind, FileErrorKind::TooLarge);
    EXPECT_EQ(reads.at, 0u);
  }
  {
    FileRead r = read_limited("x", big.size(), big.size(), ScriptedReads{big, 65536, 70'000});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FileErrorKind::Other);
    EXPECT_EQ(r.failure.error.message, "讀不到 x");
    EXPECT_TRUE(r.bytes.empty());
  }
  FileRead empty = read_limited("x", 0, 0, ScriptedReads{});
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.bytes, "");
}

}  // namespace
}  // namespace kv
