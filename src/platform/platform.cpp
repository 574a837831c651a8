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

}  // namespace kv
