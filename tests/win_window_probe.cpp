// Looks at the program's window from another process, as a user (or the
// shell) would, for the Windows window tests under Wine:
//   win_window_probe wait       waits (up to 60 s) for the window, prints where
//                               it is; fails unless the whole window lies on
//                               its monitor's work area
//   win_window_probe minimize   minimises it
//   win_window_probe ok-box     presses OK on the "already open" box
//   win_window_probe state      prints "minimised" or "restored", and
//                               "foreground" when it is the active window
//   win_window_probe close      asks it to close, as its close button does
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HWND program_window() { return FindWindowW(L"KorvaneRuvellaWindow", nullptr); }

HWND wait_for(HWND (*find)()) {
  for (int i = 0; i < 600; ++i) {
    if (HWND h = find(); h && IsWindowVisible(h)) return h;
    Sleep(100);
  }
  return nullptr;
}

// The box a second copy shows: a dialog of its own process titled with the
// program's name.
HWND already_open_box() { return FindWindowW(L"#32770", L"Korvane-Ruvella"); }

void print_rect(const char* what, const RECT& r) {
  std::printf("%s %ld %ld %ld %ld\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* command = argv[1];
  // The window's rectangle in real pixels, whatever this process's awareness.
  SetProcessDPIAware();
  if (std::strcmp(command, "ok-box") == 0) {
    HWND box = wait_for(already_open_box);
    if (!box) return std::puts("no box"), 1;
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  HWND window = wait_for(program_window);
  if (!window) return std::puts("no window"), 1;
  if (std::strcmp(command, "minimize") == 0) {
    ShowWindow(window, SW_MINIMIZE);
    return IsIconic(window) ? 0 : 1;
  }
  if (std::strcmp(command, "state") == 0) {
    std::printf("%s%s\n", IsIconic(window) ? "minimised" : "restored",
                GetForegroundWindow() == window ? " foreground" : "");
    return 0;
  }
  if (std::strcmp(command, "close") == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(command, "wait") != 0) return 2;
  RECT r{}, client{};
  GetWindowRect(window, &r);
  GetClientRect(window, &client);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
  print_rect("window", r);
  print_rect("client", client);
  print_rect("work", mi.rcWork);
  print_rect("screen", mi.rcMonitor);
  const bool inside = r.left >= mi.rcWork.left && r.top >= mi.rcWork.top &&
                      r.right <= mi.rcWork.right && r.bottom <= mi.rcWork.bottom;
  std::puts(inside ? "inside the work area" : "NOT inside the work area");
  return inside ? 0 : 1;
}
