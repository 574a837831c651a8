// Small text helpers shared across the program: cutting a text into lines and
// fields. (Reading UTF-8, counting characters and byte order marks are in
// platform/utf8.h, included here.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace kv {

// Calls `fn` with each line of `text` (cut at LF, a CR just before the LF
// dropped, no empty line after a final LF) until `fn` returns false, without
// building a list of them: a damaged file may hold millions of lines. The
// views point into `text`.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    std::size_t cut = lf == std::string_view::npos ? text.size() : lf;
    if (lf != std::string_view::npos && cut > start && text[cut - 1] == '\r') --cut;
    if (!fn(text.substr(start, cut - start))) return;
    if (lf == std::string_view::npos) return;
    start = lf + 1;
  }
}

// The lines of a text, cut as by for_each_line.
std::vector<std::string_view> split_lines(std::string_view text);

// Cuts `text` at every `sep`, keeping every empty field (trailing ones too):
// "a\t\t" gives {"a", "", ""}; "" gives {""}.
std::vector<std::string_view> split_fields(std::string_view text, char sep);

}  // namespace kv
