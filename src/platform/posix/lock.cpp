// The single-instance lock: an exclusive flock on the lock file. The kernel
// drops the lock with the process, so a crashed copy never blocks the next one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace kv {

namespace {

class FlockHandle final : public LockHandle {
 public:
  FlockHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FlockHandle() override {
    // Unlink while still holding the lock, so nobody else locks a file that is
    // about to vanish without noticing (see the inode check below).
    ::unlink(path_.c_str());
    ::close(fd_);
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

LockResult PosixPlatform::acquire_lock(const std::string& path) {
  LockResult r;
  // A holder that closes between our open and our flock unlinks the file we
  // opened; then we hold a lock on a nameless file and must start over.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
      r.state = LockState::Failed;
      r.error = errno_error("無法開啟鎖定檔 " + path, errno);
      return r;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK || e == EAGAIN) {
        r.state = LockState::AlreadyHeld;
        return r;
      }
      if (e == EINTR) continue;
      r.state = LockState::Failed;
      r.error = errno_error("無法鎖定 " + path, e);
      return r;
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      r.state = LockState::Held;
      r.handle = std::make_unique<FlockHandle>(fd, path);
      return r;
    }
    ::close(fd);
  }
  r.state = LockState::Failed;
  r.error = Error{"鎖定檔一直被換掉：" + path, 0};
  return r;
}

}  // namespace kv
