// Sections: byte decoding, shape guessing, item and line cursors.
#include "import/text_decode.h"

#include <cstring>

#include "model/model.h"
#include "model/text_util.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace kv {

// ---- Byte decoding ----

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  // Each two-byte unit becomes at most three UTF-8 bytes and a four-byte surrogate pair becomes
  // four, so one and a half times the input is enough room.
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  // Integer division drops an odd last byte, so it is never read.
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[2 * i]);
    auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  // The loop has no step of its own; next_utf16 must move i past the one or two units it consumes.
  for (std::size_t i = 0; i < units;) append_utf8(out, next_utf16(unit_at, units, i));
  return out;
}

std::optional<std::string> decode_text_bytes(std::string_view bytes) {
  if (bytes.size() >= 2) {
    auto b0 = static_cast<unsigned char>(bytes[0]);
    auto b1 = static_cast<unsigned char>(bytes[1]);
    // The UTF-16 marks are tested before strip_bom, and substr(2) drops the mark so it never
    // reaches the decoder.
    if (b0 == 0xFF && b1 == 0xFE) return decode_utf16(bytes.substr(2), false);
    if (b0 == 0xFE && b1 == 0xFF) return decode_utf16(bytes.substr(2), true);
  }
  bytes = strip_bom(bytes);
  // Bytes that are only a mark, or no bytes at all, decode to empty text rather than to "not
  // text".
  if (bytes.empty()) return std::string();
  // A zero byte never appears in a text file; it also turns away UTF-16 that
  // came without a byte-order mark.
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return std::nullopt;
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text = platform().cp950_to_utf8(bytes);
  // Non-empty bytes that convert to nothing count as not text.
  if (text.empty()) return std::nullopt;
  return text;
}

// ---- Shape guessing ----

char line_end_of(std::string_view text) {
  // CR is chosen only when the text holds no LF at all: "a\rb" gives '\r', while "a\r\nb" gives
  // '\n'.
  return text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos
             ? '\r'
             : '\n';
}

TextShape guess_text_shape(std::string_view text) {
  std::size_t lines = 0;
  std::size_t table_like = 0;
  LineCursor cursor(text);
  while (auto line = next_line(cursor)) {
    if (is_blank(*line)) continue;
    ++lines;
    if (line->find_first_of(",\t") != std::string_view::npos) ++table_like;
  }
  // At least 80% of the non-blank lines must hold a comma or tab, compared in integers: 4 of 5
  // gives 40 >= 40 (Table), but 3 of 5 gives 30 < 40 (Lines).
  if (lines >= 3) return 10 * table_like >= 8 * lines ? TextShape::Table : TextShape::Lines;
  static constexpr std::string_view kSplitMarks[] = {"\t", ",", ";", "、", "，", "；"};
  for (std::string_view mark : kSplitMarks)
    if (text.find(mark) != std::string_view::npos) return TextShape::Split;
  return TextShape::Lines;
}

// ---- Item and line cursors ----

namespace {

bool is_separator(char32_t c) {
  switch (c) {
    case U',':
    case U'，':
    case U'、':
    case U';':
    case U'；':
    case U'|':
    case U'/':
      return true;
    default:
      return is_white_space(c);
  }
}

// Counts only non-blank pieces from zero. With n = 1 and pieces " ", "a", "b", the blank is
// passed, "a" is counted as 0, and "b" is returned trimmed.
template <class Cursor, class Next>
std::optional<std::string> skip_non_blank(Cursor& cursor, std::size_t n, Next next) {
  std::size_t seen = 0;
  while (auto piece = next(cursor)) {
    std::string_view trimmed = trimmed_view(*piece);
    if (trimmed.empty()) continue;
    if (seen == n) return std::string(trimmed);
    ++seen;
  }
  return std::nullopt;
}

}  // namespace

// The done flag lets an empty last item be returned once. For "a,", the calls give "a", then "",
// then nothing; without the flag, "" would repeat forever.
std::optional<std::string_view> next_separated_item(ItemCursor& cursor) {
  if (cursor.done) return std::nullopt;
  const std::string_view text = cursor.text;
  const std::size_t start = cursor.pos;
  std::size_t pos = start;
  while (pos < text.size()) {
    // Keeping the character's start lets a multibyte separator such as "，" be cut off the item
    // while pos moves past all of its bytes.
    std::size_t at = pos;
    char32_t c = decode_utf8(text, pos);
    if (is_separator(c)) {
      cursor.pos = pos;
      return text.substr(start, at - start);
    }
  }
  cursor.done = true;
  cursor.pos = text.size();
  return text.substr(start);
}

std::optional<std::string_view> next_line(LineCursor& cursor) {
  const std::string_view text = cursor.text;
  // Reaching the end stops the walk, so "a\n" gives only "a" and no empty line after it.
  if (cursor.pos >= text.size()) return std::nullopt;
  const std::size_t start = cursor.pos;
  std::size_t lf = text.find(cursor.line_end, start);
  if (lf == std::string_view::npos) {
    cursor.pos = text.size();
    return text.substr(start);
  }
  cursor.pos = lf + 1;
  std::size_t end = lf;
  // A CR is dropped only in LF mode, and only when it lies inside this line.
  if (cursor.line_end == '\n' && end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

std::optional<std::string> skip_split_items(ItemCursor& cursor, std::size_t n) {
  return skip_non_blank(cursor, n, next_separated_item);
}

std::optional<std::string> skip_lines(LineCursor& cursor, std::size_t n) {
  return skip_non_blank(cursor, n, next_line);
}

}  // namespace kv
