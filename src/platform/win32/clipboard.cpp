// The clipboard's Unicode text. The memory block may lack its terminating zero
// or be larger than the text, so at most GlobalSize / 2 units are looked at.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace kv {

Result<std::string> Win32InterfacePlatform::clipboard_text(std::size_t max_utf16_units) {
  // Another program may hold the clipboard for a moment.
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
    opened = OpenClipboard(nullptr) != 0;
    if (!opened) Sleep(10);
  }
  if (!opened) return win_error("剪貼簿無法開啟", GetLastError());

  std::string out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      std::size_t n = GlobalSize(data) / sizeof(wchar_t);
      if (n > max_utf16_units) n = max_utf16_units;
      std::size_t len = 0;
      while (len < n && units[len] != L'\0') ++len;
      // A pair cut in half leaves a lone high surrogate, which becomes U+FFFD.
      out = narrow(std::wstring_view(units, len));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

}  // namespace kv
