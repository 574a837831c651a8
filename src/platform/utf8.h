// Reading and writing UTF-8 one character at a time, and joining UTF-16 units
// into characters: the one copy every layer uses (the platform layer itself,
// the model and the workbook readers).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// What stands for a character that cannot be read or written.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` (which must be < text.size()) and advances
// `pos` past it. A byte that does not start a well-formed sequence (overlong,
// surrogate, above U+10FFFF, cut short) gives U+FFFD and advances by one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value past U+10FFFF).
void append_utf8(std::string& out, char32_t c);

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
