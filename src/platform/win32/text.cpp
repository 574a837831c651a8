// Code page 950 (Big5) through the system converter, flags 0: it never stops at
// a bad byte but puts the code page's default character in its place.
#include <windows.h>

#include <climits>

#include "platform/win32/win32_platform.h"

namespace kv {

std::string Win32Platform::cp950_to_utf8(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int in = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(950, 0, bytes.data(), in, nullptr, 0);
  if (n < 1) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  const int got = MultiByteToWideChar(950, 0, bytes.data(), in, wide.data(), n);
  if (got < 1) return {};
  wide.resize(static_cast<std::size_t>(got));
  return narrow(wide);
}

}  // namespace kv
