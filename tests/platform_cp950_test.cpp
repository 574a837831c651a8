// Code page 950 must give the same text on every system the program runs on:
// an imported Big5 list may not change with the computer. This table is run
// on Linux and, cross-built, on Windows.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace kv {
namespace {

// Builds a byte string from ints, so the table can write bytes above 0x7F as plain numbers; each
// int becomes one char, so {'a', 0xA4} gives two bytes.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// Each case goes through native_platform's converter with one expected text whatever the system,
// and SCOPED_TRACE names the case a failure comes from.
TEST(Cp950Shared, GivesTheSameTextEverywhere) {
  struct Case {
    const char* what;
    std::string in;
    // A C string ends at its first zero, so an expected text holding a zero byte cannot be written
    // here whole; the loop adds the rest back.
    const char* out;
  } cases[] = {
      {"a name list line", bytes({0xA4, 0xFD, 0xA4, 0x70, 0xA9, 0xFA, '\t', '1', '2', '\r', '\n'}),
       "王小明\t12\r\n"},
      {"ideographic space and punctuation", bytes({0xA1, 0x40, 0xA1, 0x41, 0xA1, 0x45}),
       "\u3000\uFF0C\u2027"},
      {"the euro sign", bytes({0xA3, 0xE1}), "\u20AC"},
      {"full-width macron", bytes({0xA1, 0xC3}), "\uFFE3"},
      {"the ten", bytes({0xA2, 0xCC}), "\u5341"},
      {"the last box-drawing cell", bytes({0xF9, 0xFE}), "\u2593"},
      {"the first cell of row 0xC6 past the standard", bytes({0xC6, 0xA1}), "\uF6B1"},
      {"a cell of row 0xC8", bytes({0xC8, 0x7E}), "\uF7EA"},
      {"0x80 alone", bytes({0x80, 'a'}), "\u0080a"},
      {"0xFF alone", bytes({0xFF, 'a'}), "\uF8F8a"},
      {"user-defined row 0x81", bytes({0x81, 0x40}), "\uEEB8"},
      {"user-defined row 0x8E", bytes({0x8E, 0xA1}), "\uE350"},
      {"user-defined row 0xFA", bytes({0xFA, 0x40}), "\uE000"},
      {"a lead byte at the very end", bytes({'a', 0xA4}), "a?"},
      {"a lead byte takes a line feed with it", bytes({0xA4, 0x0A, 'b'}), "?b"},
      {"a lead byte takes 0x7F with it", bytes({0xA4, 0x7F, 'd'}), "?d"},
      {"a lead byte takes 0x80 with it", bytes({0xA4, 0x80, 'f'}), "?f"},
      {"a lead byte takes 0xFF with it", bytes({0xA4, 0xFF, 'e'}), "?e"},
      {"a lead byte before a zero leaves the zero", bytes({0xA4, 0x00, 'g'}), "?"},
      {"an unassigned pair", bytes({0xA3, 0xFE, 'c'}), "?c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected = c.out;
    // For this one case the text after the zero is appended with an explicit length of 2, so
    // expected becomes "?", a zero byte, then "g".
    if (std::string_view(c.what) == "a lead byte before a zero leaves the zero")
      expected += std::string("\0g", 2);
    EXPECT_EQ(native_platform().cp950_to_utf8(c.in), expected);
  }
}

// Empty input must give empty text, not a replacement mark.
TEST(Cp950Shared, EmptyInputGivesEmptyText) { EXPECT_EQ(native_platform().cp950_to_utf8(""), ""); }

}  // namespace
}  // namespace kv
