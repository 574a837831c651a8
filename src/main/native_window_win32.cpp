// The window system on Windows: a Win32 window with a WGL context (OpenGL 3.2
// core when the driver offers it, else the driver's default context) and
// ImGui's Win32 backend. Sections: helpers; the window; opening.

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <imgui.h>
#include <imgui_impl_win32.h>
#include <shellapi.h>

#include <cmath>

#include "main/native_window.h"
#include "platform/win32/win32_platform.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam,
                                                             LPARAM lparam);

namespace kv {

namespace {

// ---- helpers ----
constexpr wchar_t kClassName[] = L"KorvaneRuvellaWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

// WGL_ARB_create_context and WGL_EXT_swap_control, fetched from the driver.
constexpr int kWglContextMajor = 0x2091, kWglContextMinor = 0x2092, kWglProfileMask = 0x9126,
              kWglCoreProfile = 0x0001;
using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapIntervalFn = BOOL(WINAPI*)(int);

template <class Fn>
Fn gl_extension(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// The outer window size for a client area of w × h.
SIZE outer_size(int w, int h, DWORD style, DWORD ex_style) {
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The RGBA icon as a 32-bit icon with alpha.
HICON make_icon(const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != static_cast<std::size_t>(kIconSize * kIconSize * 4)) return nullptr;
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = kIconSize;
  h.bV5Height = -kIconSize;  // rows from the top
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color || !bits) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    out[i + 0] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i + 0];
    out[i + 3] = rgba[i + 3];
  }
  HBITMAP mask = CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// ---- the window ----
class Win32Window final : public NativeWindow {
 public:
  ~Win32Window() override {
    stop_imgui();
    if (gl_) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(gl_);
    }
    if (dc_) ReleaseDC(hwnd_, dc_);
    if (hwnd_) DestroyWindow(hwnd_);
    if (icon_) DestroyIcon(icon_);
  }

  Status open(const WindowOptions& options);

  void* native_handle() override { return hwnd_; }
  const char* glsl_version() override { return core_ ? "#version 150" : "#version 130"; }

  bool start_imgui() override {
    backend_ = ImGui_ImplWin32_Init(hwnd_);
    return backend_;
  }
  void stop_imgui() override {
    if (backend_) ImGui_ImplWin32_Shutdown();
    backend_ = false;
  }
  void imgui_new_frame() override { ImGui_ImplWin32_NewFrame(); }

  bool pump(double wait_seconds, FrameInput& input) override {
    if (wait_seconds > 0.0 && !close_) {
      const auto ms = static_cast<DWORD>(std::ceil(wait_seconds * 1000));
      MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) close_ = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Messages also arrive outside the pump (sent while the window changes
    // size, say): they gather in `pending_` until now.
    input.dropped = std::move(pending_.dropped);
    input.f11_presses = pending_.f11_presses;
    input.space_pressed = pending_.space_pressed;
    input.escape_pressed = pending_.escape_pressed;
    input.back_pressed = pending_.back_pressed;
    pending_ = FrameInput{};
    return !close_;
  }

  bool focused() override { return GetForegroundWindow() == hwnd_; }

  double seconds() override {
    LARGE_INTEGER now{}, freq{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return static_cast<double>(now.QuadPart - start_) / static_cast<double>(freq.QuadPart);
  }

  void drawable_size(int& width, int& height) override {
    RECT r{};
    GetClientRect(hwnd_, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }

  void swap() override { SwapBuffers(dc_); }

  // Borderless over the whole monitor, as a desktop-sized full screen; the
  // old style and placement come back when it ends.
  void set_fullscreen(bool on) override {
    if (on == fullscreen_) return;
    if (on) {
      MONITORINFO mi{};
      mi.cbSize = sizeof mi;
      saved_placement_.length = sizeof saved_placement_;
      if (!GetWindowPlacement(hwnd_, &saved_placement_) ||
          !GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi))
        return;
      SetWindowLongW(hwnd_, GWL_STYLE, kStyle & ~WS_OVERLAPPEDWINDOW);
      SetWindowPos(hwnd_, nullptr, mi.rcMonitor.left, mi.rcMonitor.top,
                   mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top,
                   SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
      SetWindowLongW(hwnd_, GWL_STYLE, kStyle | WS_VISIBLE);
      SetWindowPlacement(hwnd_, &saved_placement_);
      SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    fullscreen_ = on;
  }

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  Status create_gl_context();

  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC gl_ = nullptr;
  HICON icon_ = nullptr;
  bool core_ = false;
  bool backend_ = false;
  bool close_ = false;
  bool fullscreen_ = false;
  SIZE min_outer_{};
  DWORD ex_style_ = 0;
  WINDOWPLACEMENT saved_placement_{};
  LONGLONG start_ = 0;
  FrameInput pending_;
};

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The backend reads input only while an ImGui context exists.
  if (self && self->backend_ && ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam))
    return TRUE;
  if (self) return self->handle(hwnd, msg, wparam, lparam);
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT Win32Window::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = min_outer_.cx;
      info->ptMinTrackSize.y = min_outer_.cy;
      return 0;
    }
    case WM_CLOSE:
      close_ = true;  // the runner ends the loop and closes the window
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every frame paints the whole client area
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wparam);
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        const UINT len = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(len + 1, L'\0');
        if (DragQueryFileW(drop, i, name.data(), len + 1) == len)
          pending_.dropped.push_back(narrow(std::wstring_view(name.data(), len)));
      }
      DragFinish(drop);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool repeat = (lparam & (1 << 30)) != 0;
      switch (wparam) {
        case VK_F11:
          ++pending_.f11_presses;
          break;
        case VK_SPACE:
          if (!repeat) pending_.space_pressed = true;
          break;
        case VK_ESCAPE:
          pending_.escape_pressed = true;
          break;
        case VK_BROWSER_BACK:
          pending_.back_pressed = true;
          break;
        default:
          break;
      }
      break;  // Alt+F4 and the like still reach DefWindowProc
    }
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;  // Alt alone opens no window menu
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

Status Win32Window::create_gl_context() {
  dc_ = GetDC(hwnd_);
  if (!dc_) return win_error("視窗沒有繪圖區", GetLastError());
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(dc_, &pfd);
  if (format == 0 || !SetPixelFormat(dc_, format, &pfd))
    return win_error("找不到 OpenGL 像素格式", GetLastError());
  // A first context lets us ask the driver for a 3.2 core one.
  HGLRC basic = wglCreateContext(dc_);
  if (!basic || !wglMakeCurrent(dc_, basic)) {
    const DWORD e = GetLastError();
    if (basic) wglDeleteContext(basic);
    return win_error("OpenGL 無法啟動", e);
  }
  gl_ = basic;
  if (auto create = gl_extension<CreateContextAttribsFn>("wglCreateContextAttribsARB")) {
    const int attributes[] = {kWglContextMajor, 3, kWglContextMinor, 2, kWglProfileMask,
                              kWglCoreProfile,  0};
    if (HGLRC core = create(dc_, nullptr, attributes)) {
      if (wglMakeCurrent(dc_, core)) {
        wglDeleteContext(basic);
        gl_ = core;
        core_ = true;
      } else {
        wglDeleteContext(core);
        wglMakeCurrent(dc_, basic);
      }
    }
  }
  if (auto interval = gl_extension<SwapIntervalFn>("wglSwapIntervalEXT")) interval(1);
  return {};
}

Status Win32Window::open(const WindowOptions& options) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  icon_ = make_icon(options.icon);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;  // OpenGL keeps one device context for the window's life
  wc.lpfnWndProc = &Win32Window::window_proc;
  wc.hInstance = instance;
  wc.hIcon = icon_;
  wc.hIconSm = icon_;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return win_error("視窗建立失敗", GetLastError());

  ex_style_ = WS_EX_APPWINDOW | (options.always_on_top ? WS_EX_TOPMOST : 0);
  const SIZE outer = outer_size(static_cast<int>(std::lround(options.width)),
                                static_cast<int>(std::lround(options.height)), kStyle, ex_style_);
  min_outer_ = outer_size(static_cast<int>(options.min_width), static_cast<int>(options.min_height),
                          kStyle, ex_style_);
  // Centred on the primary monitor's work area, as far as it fits.
  RECT work{0, 0, outer.cx, outer.cy};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + std::max(0L, (work.right - work.left - outer.cx) / 2);
  const int y = work.top + std::max(0L, (work.bottom - work.top - outer.cy) / 2);
  hwnd_ = CreateWindowExW(ex_style_, kClassName, widen(options.title).c_str(), kStyle, x, y,
                          outer.cx, outer.cy, nullptr, nullptr, instance, this);
  if (!hwnd_) return win_error("視窗建立失敗", GetLastError());
  if (Status s = create_gl_context(); !s.ok()) return s;
  DragAcceptFiles(hwnd_, TRUE);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  start_ = now.QuadPart;
  return {};
}

}  // namespace

// ---- opening ----
Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const WindowOptions& options) {
  auto w = std::make_unique<Win32Window>();
  if (Status s = w->open(options); !s.ok()) return s.error();
  return std::unique_ptr<NativeWindow>(std::move(w));
}

}  // namespace kv
