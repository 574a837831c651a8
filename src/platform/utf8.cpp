#include "platform/utf8.h"

namespace kv {

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacementChar;
  }
  if (pos + len > text.size()) {
    ++pos;
    return kReplacementChar;
  }
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacementChar;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementChar;
  }
  pos += len;
  return cp;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    const char32_t c = decode_utf8(text, pos);
    // A real U+FFFD is three bytes long; a replacement for a bad byte is one.
    if (c == kReplacementChar && pos - before != 3) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) append_utf8(out, decode_utf8(text, pos));
  return out;
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(decode_utf8(text, pos));
  return out;
}

// ---- characters ----

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) decode_utf8(text, pos);
  return n;
}

std::string_view cut_to_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) decode_utf8(text, pos);
  return text.substr(0, pos);
}

std::string truncate_chars(std::string_view text, std::size_t n) {
  // The end of the first n - 1 characters, found while counting.
  std::size_t count = 0, cut = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    decode_utf8(text, pos);
    ++count;
    if (count + 1 == n) cut = pos;
    if (count > n) break;
  }
  if (count <= n) return std::string(text);
  if (n == 0) return {};
  std::string out(text.substr(0, cut));
  out += "\u2026";
  return out;
}

std::vector<std::string_view> utf8_chars(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    decode_utf8(text, pos);
    out.push_back(text.substr(start, pos - start));
  }
  return out;
}

// ---- white space ----

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimmed_view(std::string_view text) {
  // Only the two ends are read, so a name of millions of characters costs no
  // more than a short one. Forward from the front, ill-formed bytes (never
  // white space) are stepped over one by one. The ends of most names are
  // told apart by their first byte without decoding: ASCII, or a lead byte
  // that no white-space character has (its characters start with C2, E1, E2
  // or E3).
  const auto ascii_space = [](unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); };
  const auto may_start_space = [](unsigned char b) {
    return b == 0xC2 || (b >= 0xE1 && b <= 0xE3);
  };
  std::size_t first = 0;
  while (first < text.size()) {
    const auto b = static_cast<unsigned char>(text[first]);
    if (b < 0x80) {
      if (!ascii_space(b)) break;
      ++first;
      continue;
    }
    if (!may_start_space(b)) break;
    std::size_t pos = first;
    if (!is_white_space(decode_utf8(text, pos))) break;
    first = pos;
  }
  // Backward from the end: a white-space character is a well-formed sequence,
  // and the forward decoder never takes its lead byte into an earlier one, so
  // it is found where the forward walk would find it.
  std::size_t end = text.size();
  while (end > first) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!ascii_space(last)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > first && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    if (!may_start_space(static_cast<unsigned char>(text[start]))) break;
    std::size_t pos = start;
    const char32_t c = decode_utf8(text, pos);
    if (pos != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(first, end - first);
}

// ---- byte order marks ----

std::string_view strip_bom(std::string_view text) {
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  return text;
}

std::string_view drop_leading_boms(std::string_view text) {
  while (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  return text;
}

}  // namespace kv
