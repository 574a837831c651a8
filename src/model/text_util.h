// Small text helpers shared across the program: cutting a text into lines and
// fields. (Reading UTF-8, counting characters and byte order marks are in
// platform/utf8.h, included here.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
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

// Where the lines of a text (cut at every LF) start, noted for every
// kLineStartsEvery-th line: a window of a text of half a million lines is
// found without walking it from the top.
class LineStarts {
 public:
  static constexpr std::size_t kLineStartsEvery = 64;

  LineStarts() = default;
  explicit LineStarts(std::string_view text);

  // The size of the text these starts were noted for.
  std::size_t text_size() const { return size_; }
  // The LF bytes of the text.
  std::size_t line_feeds() const { return line_feeds_; }
  // Whether the text holds a NUL byte (where a C string would end).
  bool has_nul() const { return has_nul_; }
  // The noted line at or before `line` (a multiple of kLineStartsEvery) and
  // where it starts; line 0 at 0 for an empty text.
  std::pair<std::size_t, std::size_t> noted_at_or_before(std::size_t line) const;

 private:
  std::vector<std::size_t> starts_;  // line 0, kLineStartsEvery, 2 × kLineStartsEvery, ...
  std::size_t size_ = 0;
  std::size_t line_feeds_ = 0;
  bool has_nul_ = false;
};

// The lines of a text, cut as by for_each_line.
std::vector<std::string_view> split_lines(std::string_view text);

// Cuts `text` at every `sep`, keeping every empty field (trailing ones too):
// "a\t\t" gives {"a", "", ""}; "" gives {""}.
std::vector<std::string_view> split_fields(std::string_view text, char sep);

}  // namespace kv
