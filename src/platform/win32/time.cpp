/*
 * Gives the current time and a file's last-write time as local calendar fields; from_system_time
 * copies a SYSTEMTIME into LocalTime, year through milliseconds.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {
LocalTime from_system_time(const SYSTEMTIME& t) {
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}
}  // namespace

LocalTime Win32Platform::local_time() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return from_system_time(t);
}

std::optional<LocalTime> Win32Platform::file_local_mtime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &a)) return std::nullopt;
  FILETIME local{};
  SYSTEMTIME t{};
  // The UTC write time is made local before it is split into fields; any failed call gives
  // nullopt.
  if (!FileTimeToLocalFileTime(&a.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t))
    return std::nullopt;
  return from_system_time(t);
}

}  // namespace kv
