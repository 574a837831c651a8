// The lowest layer of importing: file bytes to text, guessing how a text is laid
// out, and walking a text item by item or line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// How an imported text is cut into entries.
enum class TextShape : std::uint8_t {
  Lines = 0,  // one entry per non-blank line
  Split = 1,  // entries between separators (white space and ",，、;；|/")
  Table = 2,  // a CSV/TSV table; a column gives the entries
};

// The non-white-space separators of the Split shape.
inline constexpr std::string_view kSplitSeparators = ",，、;；|/";

// The text of a file's bytes, or nothing when they are not text: a byte-order
// mark picks UTF-16 (either order) or UTF-8; otherwise a zero byte means not
// text, valid UTF-8 is taken as it is and anything else is read as Big5 (code
// page 950).
std::optional<std::string> decode_text_bytes(std::string_view bytes);

// UTF-16 bytes to UTF-8. An odd last byte is ignored; an unpaired surrogate
// becomes U+FFFD.
std::string decode_utf16(std::string_view bytes, bool big_endian);

TextShape guess_text_shape(std::string_view text);

// Walks the items of a text cut at separators; empty items included.
struct ItemCursor {
  explicit ItemCursor(std::string_view t) : text(t) {}
  std::string_view text;
  std::size_t pos = 0;
  bool done = false;
};

// What ends the lines of a text: LF (a CR before it dropped), or CR alone in
// a text with no LF at all (old Mac files, "CSV (Macintosh)").
char line_end_of(std::string_view text);

// Walks the lines of a text (LF, CR LF, or CR alone when the text holds no LF;
// no empty line after a final line end).
struct LineCursor {
  explicit LineCursor(std::string_view t) : text(t), line_end(line_end_of(t)) {}
  std::string_view text;
  std::size_t pos = 0;
  char line_end = '\n';
};

// The next item (untrimmed, possibly empty), or nothing once the text is used up.
std::optional<std::string_view> next_separated_item(ItemCursor& cursor);
std::optional<std::string_view> next_line(LineCursor& cursor);

// Pass over the first n (n >= 1) non-blank items or lines and return the next
// non-blank one, trimmed; nothing when none is left. The cursor stands behind
// the returned one.
std::optional<std::string> skip_split_items(ItemCursor& cursor, std::size_t n);
std::optional<std::string> skip_lines(LineCursor& cursor, std::size_t n);

}  // namespace kv
