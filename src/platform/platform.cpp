#include "platform/platform.h"

#include <atomic>

namespace kv {

namespace {
std::atomic<Platform*> g_override{nullptr};
}

Platform& platform() {
  Platform* p = g_override.load(std::memory_order_acquire);
  return p ? *p : native_platform();
}

void set_platform(Platform* p) { g_override.store(p, std::memory_order_release); }

std::filesystem::path path_from_utf8(std::string_view utf8) {
  // char8_t text is UTF-8 on every system.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kv
