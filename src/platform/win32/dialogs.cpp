// Message boxes, the common open and save dialogs, and the title-bar colours.

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <commdlg.h>

#include <algorithm>
#include <cstdio>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

// "name\0*.a;*.b\0" for each filter, closed by one more zero, as the common
// dialogs take it. The extension "*" stands for every file.
std::wstring filter_string(const std::vector<FileFilter>& filters) {
  std::wstring out;
  for (const FileFilter& f : filters) {
    std::wstring patterns;
    for (const std::string& ext : f.extensions) {
      if (!patterns.empty()) patterns += L';';
      patterns += ext == "*" ? std::wstring(L"*.*") : L"*." + widen(ext);
    }
    if (patterns.empty()) patterns = L"*.*";
    out += widen(f.name);
    out += L'\0';
    out += patterns;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

// Room for a long path; the dialogs fail with FNERR_BUFFERTOOSMALL beyond it.
constexpr std::size_t kPathUnits = 32768;

// After a dialog gave no file: the user cancelled (no extended error), or the
// dialog could not be shown.
FileChoice not_chosen() {
  const DWORD code = CommDlgExtendedError();
  if (code == 0) return std::optional<std::string>();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04lX", static_cast<unsigned long>(code));
  return Error{std::string("檔案對話框打不開（錯誤碼 ") + hex + "）", static_cast<int>(code)};
}

// ---- the owner ----
// A box or dialog without an owner leaves the main window working behind it:
// a Space pressed there started a draw while "delete this list?" waited. Owned
// by the main window, it disables the window while it is open and stays on
// top of it; the system places it at its own default (a file dialog at the
// screen's top-left), so it is centred over the window when it first shows.
// The centring window of this thread, for the hook.
thread_local HWND t_centre_over = nullptr;

void centre_over(HWND box, HWND owner) {
  RECT o{}, b{};
  if (!GetWindowRect(owner, &o) || !GetWindowRect(box, &b)) return;
  const LONG w = b.right - b.left, h = b.bottom - b.top;
  LONG x = (o.left + o.right - w) / 2, y = (o.top + o.bottom - h) / 2;
  // Whole on the owner's monitor when it fits there, its title bar first.
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi)) {
    const RECT& a = mi.rcWork;
    x = std::max(a.left, std::min(x, a.right - w));
    y = std::max(a.top, std::min(y, a.bottom - h));
  }
  SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK centre_on_activate(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && t_centre_over) {
    const auto box = reinterpret_cast<HWND>(wparam);
    if (box != t_centre_over && GetWindow(box, GW_OWNER) == t_centre_over) {
      centre_over(box, t_centre_over);
      t_centre_over = nullptr;  // once: the user may move it
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// For the length of one box or dialog: the owner to give it (null when the
// main window is not open) and the hook that centres it.
class OwnedByMainWindow {
 public:
  OwnedByMainWindow() {
    owner_ = static_cast<HWND>(main_window());
    if (!owner_ || !IsWindow(owner_)) {
      owner_ = nullptr;
      return;
    }
    t_centre_over = owner_;
    hook_ = SetWindowsHookExW(WH_CBT, &centre_on_activate, nullptr, GetCurrentThreadId());
  }
  ~OwnedByMainWindow() {
    if (hook_) UnhookWindowsHookEx(hook_);
    t_centre_over = nullptr;
  }
  OwnedByMainWindow(const OwnedByMainWindow&) = delete;
  OwnedByMainWindow& operator=(const OwnedByMainWindow&) = delete;
  HWND owner() const { return owner_; }

 private:
  HWND owner_ = nullptr;
  HHOOK hook_ = nullptr;
};

}  // namespace

void Win32InterfacePlatform::message_box(const std::string& title, const std::string& text) {
  OwnedByMainWindow owned;
  MessageBoxW(owned.owner(), widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

BoxAnswer Win32InterfacePlatform::confirm_box(const std::string& title, const std::string& text) {
  OwnedByMainWindow owned;
  // Every question asked here deletes or resets something: No is the default
  // button, so Enter alone (or a Space meant for the stage) deletes nothing.
  const int pressed = MessageBoxW(owned.owner(), widen(text).c_str(), widen(title).c_str(),
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  if (pressed == 0) return BoxAnswer::NotShown;
  return pressed == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

FileChoice Win32InterfacePlatform::open_file_dialog(const std::string& title,
                                                    const std::vector<FileFilter>& filters) {
  const std::wstring filter = filter_string(filters);
  const std::wstring wide_title = widen(title);
  std::wstring file(kPathUnits, L'\0');
  OwnedByMainWindow owned;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owned.owner();
  ofn.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : wide_title.c_str();
  // The current folder is the user's business; the data folder is chosen at
  // start-up and must not move with it.
  ofn.Flags =
      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) return not_chosen();
  return std::optional<std::string>(narrow(file.c_str()));
}

FileChoice Win32InterfacePlatform::save_file_dialog(const std::string& title,
                                                    const std::string& default_name,
                                                    const std::vector<FileFilter>& filters) {
  const std::wstring filter = filter_string(filters);
  const std::wstring wide_title = widen(title);
  std::wstring file(kPathUnits, L'\0');
  const std::wstring name = widen(default_name);
  file.replace(0, std::min(name.size(), kPathUnits - 1), name.substr(0, kPathUnits - 1));
  // The first filter's first extension is added to a name typed without one.
  std::wstring def_ext;
  if (!filters.empty() && !filters.front().extensions.empty() &&
      filters.front().extensions.front() != "*")
    def_ext = widen(filters.front().extensions.front());
  OwnedByMainWindow owned;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owned.owner();
  ofn.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : wide_title.c_str();
  ofn.lpstrDefExt = def_ext.empty() ? nullptr : def_ext.c_str();
  ofn.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&ofn)) return not_chosen();
  return std::optional<std::string>(narrow(file.c_str()));
}

void Win32InterfacePlatform::set_title_bar_colors(void* native_window, bool dark,
                                                  std::uint32_t caption, std::uint32_t text) {
  // dwmapi is looked up at run time: systems without it (or without these
  // attributes) keep their own title bar.
  using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  static const auto set_attribute = []() -> DwmSetWindowAttributeFn {
    HMODULE m = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) m = LoadLibraryW(L"dwmapi.dll");
    if (!m) return nullptr;
    return reinterpret_cast<DwmSetWindowAttributeFn>(
        reinterpret_cast<void*>(GetProcAddress(m, "DwmSetWindowAttribute")));
  }();
  auto hwnd = static_cast<HWND>(native_window);
  if (!set_attribute || !hwnd) return;

  constexpr DWORD kDarkMode = 20, kDarkModeBefore20H1 = 19, kCaptionColor = 35, kTextColor = 36;
  const BOOL dark_value = dark ? TRUE : FALSE;
  if (FAILED(set_attribute(hwnd, kDarkMode, &dark_value, sizeof dark_value)))
    set_attribute(hwnd, kDarkModeBefore20H1, &dark_value, sizeof dark_value);
  // 0xRRGGBB to COLORREF, which keeps red in the lowest byte.
  const auto colorref = [](std::uint32_t rgb) -> COLORREF {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  };
  const COLORREF caption_ref = colorref(caption), text_ref = colorref(text);
  set_attribute(hwnd, kCaptionColor, &caption_ref, sizeof caption_ref);
  set_attribute(hwnd, kTextColor, &text_ref, sizeof text_ref);
}

// ---- The native platform of a program with an interface ----
// Every program that links kv_platform_ui links this file (its CMakeLists asks
// the linker for the anchor by name), so there the native platform has the
// real boxes, dialogs, clipboard and audio output from before main().

namespace {

Platform& interface_platform() {
  static Win32InterfacePlatform p;
  return p;
}

[[maybe_unused]] const bool g_installed = (set_native_platform(&interface_platform()), true);

}  // namespace

}  // namespace kv

extern "C" const int kv_platform_ui_anchor = 0;
