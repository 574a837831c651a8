// Small text helpers shared across the program: cutting a text into lines and
// reading UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The lines of a text: cut at LF, a CR just before the LF dropped, and no empty
// line after a final LF. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// Cuts `text` at every `sep`, keeping every empty field (trailing ones too):
// "a\t\t" gives {"a", "", ""}; "" gives {""}.
std::vector<std::string_view> split_fields(std::string_view text, char sep);

// Decodes one code point at `pos` (which must be < text.size()) and advances
// `pos` past it. A byte that does not start a well-formed sequence (overlong,
// surrogate, above U+10FFFF, cut short) gives U+FFFD and advances by one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// The code points of `text`, decoded as by decode_utf8.
std::u32string utf8_to_u32(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value past U+10FFFF).
void append_utf8(std::string& out, char32_t c);
std::string u32_to_utf8(std::u32string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

// Strips one leading UTF-8 byte order mark (EF BB BF), if any.
std::string_view strip_bom(std::string_view text);

}  // namespace kv
