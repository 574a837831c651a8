/*
 * Fills a buffer with random bytes, from getrandom or else from /dev/urandom, looping until every
 * byte has come and retrying calls a signal interrupted.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace kv {

bool PosixPlatform::system_random(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool PosixPlatform::second_random(void* out, std::size_t n) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto* p = static_cast<unsigned char*>(out);
  bool ok = true;
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the read ended before n bytes came, which fails too; the descriptor is closed
    // either way.
    if (got <= 0) {
      ok = false;
      break;
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  ::close(fd);
  return ok;
}

}  // namespace kv
