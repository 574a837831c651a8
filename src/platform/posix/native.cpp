/*
 * Holds the one PosixPlatform, built on first call, and wraps errno as an Error.
 */
#include <cstring>

#include "platform/posix/posix_platform.h"

namespace kv {

Platform& base_platform() {
  static PosixPlatform p;
  return p;
}

Error errno_error(const std::string& what, int err) {
  return Error{what + "：" + std::strerror(err), err};
}

}  // namespace kv
