// Process, environment and folders.

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <shlobj.h>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

// An environment variable in UTF-16; nullopt when it is not set.
std::optional<std::wstring> wide_env(const std::wstring& name) {
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // n counts the terminating zero when the buffer was short
  }
}

bool has_unpaired_surrogate(std::wstring_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

std::uint32_t Win32Platform::process_id() { return GetCurrentProcessId(); }

std::string Win32Platform::executable_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf);
    }
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> Win32Platform::env(const std::string& name) {
  auto v = wide_env(widen(name));
  if (!v) return std::nullopt;
  return narrow(*v);
}

std::string Win32Platform::app_data_folder() {
  if (auto v = env("APPDATA"); v && !v->empty()) return *v;
  // Without APPDATA, the folder the shell names for it; failing that, an empty
  // path leaves the data under the current folder.
  wchar_t* path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) && path)
    out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

std::string Win32Platform::temp_folder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  std::wstring_view s(buf, n);
  while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/')) s.remove_suffix(1);
  return narrow(s);
}

namespace {
// WINDIR's font folder, or the usual one when WINDIR is unset or holds no
// valid text.
std::string fonts_folder() {
  std::string windows = "C:\\Windows";
  if (auto w = wide_env(L"WINDIR"); w && !w->empty() && !has_unpaired_surrogate(*w))
    windows = narrow(*w);
  return windows + "\\Fonts\\";
}
}  // namespace

std::vector<std::string> Win32Platform::cjk_font_files(bool bold) {
  const std::string folder = fonts_folder();
  static const char* const kRegular[] = {"msjh.ttc", "mingliu.ttc", "msyh.ttc", "simsun.ttc"};
  static const char* const kBold[] = {"msjhbd.ttc", "msyhbd.ttc"};
  std::vector<std::string> out;
  if (bold) {
    for (const char* f : kBold) out.push_back(folder + f);
  } else {
    for (const char* f : kRegular) out.push_back(folder + f);
  }
  return out;
}

std::vector<std::string> Win32Platform::script_font_files() {
  // Segoe UI for Latin, Greek, Cyrillic and Vietnamese; Segoe UI Symbol for
  // symbols and the mathematical letters; Arial on older systems.
  const std::string folder = fonts_folder();
  return {folder + "segoeui.ttf", folder + "seguisym.ttf", folder + "arial.ttf"};
}

std::vector<std::string> Win32Platform::rare_font_files() {
  // MingLiU-ExtB first (a Ming face like the Taiwanese forms), then SimSun-ExtB.
  const std::string folder = fonts_folder();
  return {folder + "mingliub.ttc", folder + "simsunb.ttf"};
}

}  // namespace kv
