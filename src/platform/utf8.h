// Reading and writing UTF-8 one character at a time, joining UTF-16 units
// into characters, counting and cutting text by characters, and byte order
// marks: the one copy every layer uses (the platform layer itself, the model,
// the workbook readers, the themes, the fonts and every painter), so that a
// bad byte is read the same way everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// What stands for a character that cannot be read or written.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` (which must be < text.size()) and advances
// `pos` past it. A byte that does not start a well-formed sequence (overlong,
// surrogate, above U+10FFFF, cut short) gives U+FFFD and advances by one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value past U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);
// `text` with every ill-formed byte replaced by U+FFFD (as decode_utf8 reads it).
std::string sanitize_utf8(std::string_view text);
// The code points of `text`, decoded as by decode_utf8.
std::u32string utf8_to_u32(std::string_view text);

// ---- characters ----
// A character is what decode_utf8 reads in one step: a well-formed sequence,
// or a single byte that starts none (which counts as one character of its
// own). A cut therefore never splits a well-formed sequence.

// The number of characters of `text`.
std::size_t char_count(std::string_view text);
// The first `n` characters of `text` (all of it when it has fewer).
std::string_view cut_to_chars(std::string_view text, std::size_t n);
// `text` when it has at most n characters, else its first n - 1 and "…". Reads
// no further than character n + 1, however long the text.
std::string truncate_chars(std::string_view text, std::size_t n);
// Each character of `text` as its own view into it.
std::vector<std::string_view> utf8_chars(std::string_view text);

// ---- white space ----
// White space is the Unicode White_Space set, U+3000 included.
bool is_white_space(char32_t c);
// `text` without white space at either end, as a view into it.
std::string_view trimmed_view(std::string_view text);

// ---- byte order marks ----
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// `text` without one leading UTF-8 byte order mark, if any.
std::string_view strip_bom(std::string_view text);
// `text` without any number of leading UTF-8 byte order marks (a file saved
// by tools that each added one).
std::string_view drop_leading_boms(std::string_view text);

// The character of the UTF-16 units at `i` (which must be < n), where `unit(k)`
// gives unit k; advances `i` past it. A high surrogate followed by a low one
// is joined into one character; a surrogate without its partner gives U+FFFD
// and the unit after it is read on its own.
template <class UnitAt>
char32_t next_utf16(const UnitAt& unit, std::size_t n, std::size_t& i) {
  const char32_t u = unit(i++);
  if (u >= 0xD800 && u <= 0xDBFF && i < n) {
    const char32_t low = unit(i);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++i;
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return u >= 0xD800 && u <= 0xDFFF ? kReplacementChar : u;
}

}  // namespace kv
