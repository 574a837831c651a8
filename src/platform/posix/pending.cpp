// Services whose features are not built yet. Each moves to a file of its own
// when its feature arrives; until then it reports that it is unavailable.
#include "platform/posix/posix_platform.h"

namespace kv {

std::vector<std::string> PosixPlatform::cjk_font_files(bool) { return {}; }

std::string PosixPlatform::cp950_to_utf8(std::string_view) { return {}; }

Result<std::string> PosixPlatform::clipboard_text(std::size_t) {
  return Error{"剪貼簿無法使用", 0};
}

LockResult PosixPlatform::acquire_lock(const std::string&) {
  LockResult r;
  r.error = Error{"lock not available", 0};
  return r;
}

void PosixPlatform::message_box(const std::string&, const std::string&) {}

bool PosixPlatform::confirm_box(const std::string&, const std::string&) { return false; }

std::optional<std::string> PosixPlatform::open_file_dialog(const std::string&,
                                                           const std::vector<FileFilter>&) {
  return std::nullopt;
}

std::optional<std::string> PosixPlatform::save_file_dialog(const std::string&, const std::string&,
                                                           const std::vector<FileFilter>&) {
  return std::nullopt;
}

void PosixPlatform::set_title_bar_colors(void*, bool, std::uint32_t, std::uint32_t) {}

std::unique_ptr<AudioOutput> PosixPlatform::open_audio_output(int, int) { return nullptr; }

}  // namespace kv
