// The single-instance lock: the lock file opened with no sharing and
// delete-on-close. A second copy's open fails with ERROR_SHARING_VIOLATION, and
// the system removes the file when the handle closes, also when the process
// dies without closing it.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

class DeleteOnCloseHandle final : public LockHandle {
 public:
  explicit DeleteOnCloseHandle(HANDLE h) : h_(h) {}
  ~DeleteOnCloseHandle() override { CloseHandle(h_); }

 private:
  HANDLE h_;
};

}  // namespace

LockResult Win32Platform::acquire_lock(const std::string& path) {
  LockResult r;
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION) {
      r.state = LockState::AlreadyHeld;
      return r;
    }
    r.state = LockState::Failed;
    r.error = win_error("無法開啟鎖定檔 " + path, e);
    return r;
  }
  r.state = LockState::Held;
  r.handle = std::make_unique<DeleteOnCloseHandle>(h);
  return r;
}

}  // namespace kv
