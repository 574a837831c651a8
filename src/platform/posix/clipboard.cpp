// The clipboard through SDL, which converts the X11 or Wayland selection to
// UTF-8. SDL's clipboard belongs to its video subsystem: the window runner
// starts it, and without it there is no clipboard to read.
#include "platform/posix/clipboard.h"

#include <SDL.h>

#include "platform/posix/posix_platform.h"
#include "platform/utf8.h"

namespace kv {

std::string limit_clipboard_text(std::string_view utf8, std::size_t max_units) {
  std::string out;
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < utf8.size() && utf8[pos] != '\0' && units < max_units) {
    const char32_t c = decode_utf8(utf8, pos);
    if (c >= 0x10000 && units + 2 > max_units) {
      // Only the high surrogate would fit, and alone it is no character.
      append_utf8(out, kReplacementChar);
      break;
    }
    append_utf8(out, c);
    units += c >= 0x10000 ? 2 : 1;
  }
  return out;
}

Result<std::string> PosixInterfacePlatform::clipboard_text(std::size_t max_utf16_units) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return Error{"剪貼簿無法使用：沒有視窗系統", 0};
  if (SDL_HasClipboardText() != SDL_TRUE) return std::string();
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return Error{std::string("剪貼簿無法使用：") + SDL_GetError(), 0};
  std::string out = limit_clipboard_text(text, max_utf16_units);
  SDL_free(text);
  return out;
}

}  // namespace kv
