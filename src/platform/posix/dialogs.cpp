// Message boxes through SDL, which can show them before and without a window.
// Where no display is available the text goes to standard error instead, so
// the user of a terminal still learns what happened.
#include <SDL.h>

#include <cstdio>

#include "platform/posix/posix_platform.h"

namespace kv {

void PosixPlatform::message_box(const std::string& title, const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0)
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

bool PosixPlatform::confirm_box(const std::string& title, const std::string& text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "否"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "是"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_WARNING;
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  return pressed == 1;
}

// Linux window managers draw their own title bars; there is nothing to colour.
void PosixPlatform::set_title_bar_colors(void*, bool, std::uint32_t, std::uint32_t) {}

}  // namespace kv
