// The clipboard through SDL, which converts the X11 or Wayland selection to
// UTF-8. SDL's clipboard belongs to its video subsystem: the window runner
// starts it, and without it there is no clipboard to read.
#include "platform/posix/clipboard.h"

#include <SDL.h>

#include "platform/posix/posix_platform.h"

namespace kv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One character at `pos`, advancing past it; an ill-formed sequence gives
// U+FFFD and advances one byte.
char32_t next_char(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, c = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + len > s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += len;
  return c;
}

}  // namespace

std::string limit_clipboard_text(std::string_view utf8, std::size_t max_units) {
  std::string out;
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < utf8.size() && utf8[pos] != '\0' && units < max_units) {
    const char32_t c = next_char(utf8, pos);
    if (c >= 0x10000 && units + 2 > max_units) {
      // Only the high surrogate would fit, and alone it is no character.
      append_utf8(out, kReplacement);
      break;
    }
    append_utf8(out, c);
    units += c >= 0x10000 ? 2 : 1;
  }
  return out;
}

Result<std::string> PosixPlatform::clipboard_text(std::size_t max_utf16_units) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return Error{"剪貼簿無法使用：沒有視窗系統", 0};
  if (SDL_HasClipboardText() != SDL_TRUE) return std::string();
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return Error{std::string("剪貼簿無法使用：") + SDL_GetError(), 0};
  std::string out = limit_clipboard_text(text, max_utf16_units);
  SDL_free(text);
  return out;
}

}  // namespace kv
