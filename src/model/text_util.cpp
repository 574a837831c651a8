/*
 * Builds a sparse index of where lines start and cuts text into lines and fields. LineStarts scans
 * the text once with memchr, counting every LF and keeping every kLineStartsEvery-th line start.
 * noted_at_or_before then maps any line number back onto that index. split_lines and split_fields
 * return views into the caller's text, which must outlive them.
 */
#include "model/text_util.h"

#include <algorithm>
#include <cstring>

namespace kv {

LineStarts::LineStarts(std::string_view text) : size_(text.size()) {
  has_nul_ = text.find('\0') != std::string_view::npos;
  starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p != end;) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) break;
    p = static_cast<const char*>(lf) + 1;
    if (++line_feeds_ % kLineStartsEvery == 0)
      starts_.push_back(static_cast<std::size_t>(p - begin));
  }
}

std::pair<std::size_t, std::size_t> LineStarts::noted_at_or_before(std::size_t line) const {
  const std::size_t i = std::min(line / kLineStartsEvery, starts_.empty() ? 0 : starts_.size() - 1);
  return {i * kLineStartsEvery, starts_.empty() ? 0 : starts_[i]};
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

std::vector<std::string_view> split_fields(std::string_view text, char sep) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    // With no further separator the rest, possibly empty, is the last field, so n separators
    // always give n + 1 fields.
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace kv
