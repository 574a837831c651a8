/*
 * Turns the clock and a file's modification time into LocalTime in the local time zone, both
 * through localtime_r.
 */
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>

#include "platform/posix/posix_platform.h"

namespace kv {

namespace {
LocalTime from_tm(const std::tm& t, int ms) {
  // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 give 2024 and 1.
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms};
}
}  // namespace

LocalTime PosixPlatform::local_time() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  std::tm t{};
  ::localtime_r(&secs, &t);
  return from_tm(t, static_cast<int>(tv.tv_usec / 1000));
}

std::optional<LocalTime> PosixPlatform::file_local_mtime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::time_t secs = st.st_mtime;
  std::tm t{};
  if (!::localtime_r(&secs, &t)) return std::nullopt;
  // st_mtime holds whole seconds only, so milliseconds are 0.
  return from_tm(t, 0);
}

}  // namespace kv
