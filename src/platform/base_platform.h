// The split of the native platform between the two libraries. kv_platform holds
// the base services (files, random bytes, time, process and folders, text, the
// lock) and links nothing of a window system, so the model and the import run
// and test without one. kv_platform_ui holds the interface services (boxes,
// dialogs, clipboard, title bar, audio output); linking it makes its platform
// the native one before main() starts. Until then, and in programs without it,
// the interface services answer as on a system with no display.
#pragma once

#include "platform/platform.h"

namespace kv {

class BasePlatform : public Platform {
 public:
  // An error: no window system to hold a clipboard.
  Result<std::string> clipboard_text(std::size_t max_utf16_units) override;
  // The text goes to standard error.
  void message_box(const std::string& title, const std::string& text) override;
  // NotShown: the caller asks another way.
  BoxAnswer confirm_box(const std::string& title, const std::string& text) override;
  // Nothing chosen.
  FileChoice open_file_dialog(const std::string& title,
                              const std::vector<FileFilter>& filters) override;
  FileChoice save_file_dialog(const std::string& title, const std::string& default_name,
                              const std::vector<FileFilter>& filters) override;
  void set_title_bar_colors(void* native_window, bool dark, std::uint32_t caption,
                            std::uint32_t text) override;
  // No device.
  std::unique_ptr<AudioOutput> open_audio_output(int sample_rate, int channels) override;
};

// The base services of this system (posix/ or win32/).
Platform& base_platform();
// Makes `p` (not owned, living to the end) what native_platform() returns.
void set_native_platform(Platform* p);

}  // namespace kv
