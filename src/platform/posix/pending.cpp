// Services whose features are not built yet. Each moves to a file of its own
// when its feature arrives; until then it reports that it is unavailable.
#include "platform/posix/posix_platform.h"

namespace kv {

std::optional<std::string> PosixInterfacePlatform::open_file_dialog(
    const std::string&, const std::vector<FileFilter>&) {
  return std::nullopt;
}

std::optional<std::string> PosixInterfacePlatform::save_file_dialog(
    const std::string&, const std::string&, const std::vector<FileFilter>&) {
  return std::nullopt;
}

}  // namespace kv
