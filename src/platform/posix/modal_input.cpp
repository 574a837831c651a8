// Boxes and dialogs (zenity, a child process) block the main thread until they
// close. Meanwhile the window system goes on delivering what the user does to
// the main window, and SDL queues it unseen: the first frame after the box
// would act on it (a Space pressed on the window while "delete this list?"
// waited started a draw there). So when a box or dialog closes, the input
// that came meanwhile is dropped; what the system says about the window itself
// (shown, resized, closed) is kept.
#include <SDL.h>

#include "platform/posix/posix_platform.h"

namespace kv {

namespace {

void drop_input_behind_modal() {
  // Only with the program's window open, on its thread (the one boxes block).
  if (!main_window() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
#if SDL_VERSION_ATLEAST(2, 0, 22)
  SDL_FlushEvent(SDL_TEXTEDITING_EXT);
#endif
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
  SDL_FlushEvents(SDL_FINGERDOWN, SDL_MULTIGESTURE);
  SDL_FlushEvents(SDL_DROPFILE, SDL_DROPCOMPLETE);
}

}  // namespace

void PosixDesktopPlatform::message_box(const std::string& title, const std::string& text) {
  PosixInterfacePlatform::message_box(title, text);
  drop_input_behind_modal();
}

BoxAnswer PosixDesktopPlatform::confirm_box(const std::string& title, const std::string& text) {
  const BoxAnswer answer = PosixInterfacePlatform::confirm_box(title, text);
  // Not shown, it blocked nothing: the question is asked in the window.
  if (answer != BoxAnswer::NotShown) drop_input_behind_modal();
  return answer;
}

// A dialog that could not be shown (an error) blocked nothing.
FileChoice PosixDesktopPlatform::open_file_dialog(const std::string& title,
                                                  const std::vector<FileFilter>& filters) {
  FileChoice chosen = PosixInterfacePlatform::open_file_dialog(title, filters);
  if (chosen.ok()) drop_input_behind_modal();
  return chosen;
}

FileChoice PosixDesktopPlatform::save_file_dialog(const std::string& title,
                                                  const std::string& default_name,
                                                  const std::vector<FileFilter>& filters) {
  FileChoice chosen = PosixInterfacePlatform::save_file_dialog(title, default_name, filters);
  if (chosen.ok()) drop_input_behind_modal();
  return chosen;
}

}  // namespace kv
