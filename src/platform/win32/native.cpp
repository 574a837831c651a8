// The platform instance, the shared text and error helpers, the set-up every
// Windows process of ours needs before it prints anything, and the console.

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/utf8.h"
#include "platform/win32/win32_platform.h"

namespace kv {

Platform& base_platform() {
  static Win32Platform p;
  return p;
}

namespace {

// Text written by the program is UTF-8 with LF line ends: the C runtime's text
// mode would turn every LF into CR LF on the way to a pipe or file.
struct BinaryStandardStreams {
  BinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
} g_binary_streams;

}  // namespace

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3 / 2);
  const auto unit = [&](std::size_t k) { return static_cast<char16_t>(utf16[k]); };
  for (std::size_t i = 0; i < utf16.size();) append_utf8(out, next_utf16(unit, utf16.size(), i));
  return out;
}

Error win_error(const std::string& what, unsigned long code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string message;
  if (n > 0 && buf) message = narrow(std::wstring_view(buf, n));
  if (buf) LocalFree(buf);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "系統錯誤 " + std::to_string(code);
  return Error{what + "：" + message, static_cast<int>(code)};
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  // The arguments as the system holds them, in UTF-16: argv is in the ANSI code
  // page, which cannot carry every file name.
  std::vector<std::string> out;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) out.push_back(narrow(wide[i]));
    LocalFree(wide);
  } else {
    for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  }
  return out;
}

// ---- the console ----
// A window program has no console of its own. A run that prints borrows the
// one it was started from; it then shares that console's code page (set to
// UTF-8 for our text, and given back on the way out) and its Ctrl+C, Ctrl+Break
// and close events, which by default end the process on the spot.
namespace {

std::atomic<UINT> g_console_code_page{0};  // the console's own, while ours is UTF-8
std::atomic<HWND> g_console_window{nullptr};
HANDLE g_console_window_gone = nullptr;  // set while no window runs

void restore_console_code_page() {
  if (const UINT cp = g_console_code_page.exchange(0)) SetConsoleOutputCP(cp);
}

// Runs on a thread of its own that the system starts. With a window open the
// event asks it to close, as its close button does, so the run ends through
// the exit save; the system ends the process once this returns (or, for a
// closing console, after five seconds), so for those events it waits until
// the window's run is over. Without a window there is nothing to save.
BOOL WINAPI on_console_event(DWORD event) {
  if (HWND window = g_console_window.load()) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;  // the run ends itself
    WaitForSingleObject(g_console_window_gone, INFINITE);
  }
  restore_console_code_page();
  return FALSE;  // the default handler ends the process
}

void use_console(bool ours) {
  if (ours) {
    if (std::freopen("CONOUT$", "w", stdout)) _setmode(_fileno(stdout), _O_BINARY);
    if (std::freopen("CONOUT$", "w", stderr)) _setmode(_fileno(stderr), _O_BINARY);
  }
  if (const UINT cp = GetConsoleOutputCP();
      cp != 0 && cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    g_console_code_page.store(cp);
    std::atexit(restore_console_code_page);
  }
  g_console_window_gone = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace

void attach_console() {
  // Redirected output is already in place and left alone; a console handed
  // down as standard output is used as it is.
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h != nullptr && h != INVALID_HANDLE_VALUE) {
    if (GetFileType(h) == FILE_TYPE_CHAR) use_console(false);
  } else if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    use_console(true);
  }
}

void set_console_close_window(void* window) {
  g_console_window.store(static_cast<HWND>(window));
  if (g_console_window_gone) {
    if (window)
      ResetEvent(g_console_window_gone);
    else
      SetEvent(g_console_window_gone);
  }
}

void* system_function(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = LoadLibraryW(dll);
  return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

// Per-monitor v2 where the system has it (Windows 10 1703), per-monitor v1 on
// Windows 8.1, system-wide awareness before that. The manifest declares the
// same; a process whose awareness is set already keeps it (the calls then fail
// harmlessly). Looked up by name: older systems lack the newer calls.
void declare_dpi_awareness() {
  using SetDpiContextFn = BOOL(WINAPI*)(HANDLE);
  using SetDpiAwarenessFn = HRESULT(WINAPI*)(int);
  if (auto set = reinterpret_cast<SetDpiContextFn>(
          system_function(L"user32.dll", "SetProcessDpiAwarenessContext"))) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // set already
  }
  if (auto set = reinterpret_cast<SetDpiAwarenessFn>(
          system_function(L"shcore.dll", "SetProcessDpiAwareness"))) {
    set(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    return;
  }
  SetProcessDPIAware();
}

// Before any window or box: a box shown before the declaration (the "already
// open" one) would be drawn at 96 DPI and stretched. Windows has no signal for
// a write beyond a size limit: nothing else to set up.
void prepare_process() { declare_dpi_awareness(); }

}  // namespace kv
