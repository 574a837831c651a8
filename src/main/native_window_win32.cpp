// The window system on Windows: a Win32 window with a WGL context (OpenGL 3.2
// core when the driver offers it, else the driver's default context) and
// ImGui's Win32 backend. Sections: helpers; DPI; the window; opening.
//
// The process is per-monitor DPI aware: the window is drawn at its monitor's
// own resolution rather than at 96 DPI and stretched (blurred) by the system.
// Sizes handed in are GUI points and ImGui works in points; the client area,
// the framebuffer and the mouse are in pixels (pixels = points × DPI / 96).

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <imgui.h>
#include <imgui_impl_win32.h>
#include <imgui_internal.h>
#include <imm.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "app/frame.h"
#include "main/input_queue.h"
#include "main/native_window.h"
#include "main/window_fit.h"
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

// ---- DPI ----
// Looked up by name: Windows before 10 (1607) has not all of them.
template <class Fn>
Fn system_function(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Fn>(kv::system_function(dll, name));
}
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
constexpr UINT kBaseDpi = 96;

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older headers lack; systems
// before Windows 10 1803 refuse it.
constexpr DWORD kHighResolutionTimer = 0x00000002;
// The runner waits this long or longer only while nothing moves (a repaint
// every 50 or 250 ms); frames of a moving stage come every 16 ms.
constexpr double kRestingWait = 0.04;

UINT window_dpi(HWND hwnd) {
  if (auto get = system_function<DpiForWindowFn>(L"user32.dll", "GetDpiForWindow"))
    if (UINT dpi = get(hwnd)) return dpi;
  HDC dc = GetDC(hwnd);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(hwnd, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

int to_pixels(float points, UINT dpi) {
  return static_cast<int>(std::lround(points * static_cast<float>(dpi) / kBaseDpi));
}

// The outer window size for a client area of w × h pixels; the frame is as
// wide as the system draws it at that DPI.
SIZE outer_size(int w, int h, DWORD style, DWORD ex_style, UINT dpi) {
  RECT r{0, 0, w, h};
  static const auto adjust =
      system_function<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&r, style, FALSE, ex_style, dpi))
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// ---- the input method ----
// As ImGui's later Win32 backends do: the input method's windows at the text
// cursor, and the input method itself only while a text field has the
// keyboard, so that keys pressed over the stage (Space starts a draw) never
// start a composition.

// Whether a text field has the keyboard in the frame being built or just
// ended (its flag is set while the field draws and cleared at the next frame's
// start: io.WantTextInput would be a frame late).
bool text_field_active() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g && g->WantTextInputNextFrame == 1;
}

// Associates the window's input context only while a text field is active;
// a window without one gets its keys untouched by the input method.
void sync_ime(HWND hwnd) {
  const bool want = text_field_active();
  HIMC himc = ImmGetContext(hwnd);
  if (himc) ImmReleaseContext(hwnd, himc);
  if (want != (himc != nullptr)) ImmAssociateContextEx(hwnd, nullptr, want ? IACE_DEFAULT : 0);
}

// ImGui reports the text cursor (the top of its line) in points at the end of
// a frame whenever it moves; the system wants client pixels. The composition
// window goes there, the candidate list just under the line, never over it.
void set_ime_position(int x, int y) {
  ImGuiIO& io = ImGui::GetIO();
  HWND hwnd = static_cast<HWND>(io.ImeWindowHandle);
  if (!hwnd) return;
  sync_ime(hwnd);
  if (HIMC himc = ImmGetContext(hwnd)) {
    const float sx = io.DisplayFramebufferScale.x, sy = io.DisplayFramebufferScale.y;
    const LONG px = std::lround(static_cast<float>(x) * sx);
    const LONG top = std::lround(static_cast<float>(y) * sy);
    const LONG bottom = std::lround((static_cast<float>(y) + ImGui::GetFontSize()) * sy);
    COMPOSITIONFORM cf{};
    cf.ptCurrentPos.x = px;
    cf.ptCurrentPos.y = top;
    cf.dwStyle = CFS_FORCE_POSITION;
    ImmSetCompositionWindow(himc, &cf);
    CANDIDATEFORM cand{};
    cand.dwIndex = 0;
    cand.dwStyle = CFS_EXCLUDE;
    cand.ptCurrentPos.x = px;
    cand.ptCurrentPos.y = bottom;
    cand.rcArea = RECT{px, top, px + 1, bottom};
    ImmSetCandidateWindow(himc, &cand);
    ImmReleaseContext(hwnd, himc);
  }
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
    set_console_close_window(nullptr);  // the run, and its exit save, is over
    stop_imgui();
    if (gl_) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(gl_);
    }
    if (dc_) ReleaseDC(hwnd_, dc_);
    if (hwnd_) DestroyWindow(hwnd_);
    if (icon_) DestroyIcon(icon_);
    if (timer_) CloseHandle(timer_);
    if (fine_period_) timeEndPeriod(1);
  }

  Status open(const WindowOptions& options);

  void* native_handle() override { return hwnd_; }
  const char* glsl_version() override { return core_ ? "#version 150" : "#version 130"; }

  bool start_imgui() override {
    backend_ = ImGui_ImplWin32_Init(hwnd_);
    if (backend_) ImGui::GetIO().ImeSetInputScreenPosFn = set_ime_position;
    return backend_;
  }
  void stop_imgui() override {
    if (backend_) ImGui_ImplWin32_Shutdown();
    backend_ = false;
  }
  // The backend measures in pixels; ImGui is given points and draws into the
  // pixels through the framebuffer scale.
  void imgui_new_frame() override {
    // Also when the cursor did not move: the field may have let go.
    sync_ime(hwnd_);
    ImGui_ImplWin32_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    const float s = pixel_scale();
    io.DisplaySize = ImVec2(io.DisplaySize.x / s, io.DisplaySize.y / s);
    io.DisplayFramebufferScale = ImVec2(s, s);
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX)
      io.MousePos = ImVec2(io.MousePos.x / s, io.MousePos.y / s);
    input_queue_.feed(io);
  }

  float pixel_scale() override { return static_cast<float>(dpi_) / kBaseDpi; }

  bool pump(double wait_seconds, FrameInput& input) override {
    // Input still waiting for ImGui makes the next frame now.
    if (input_queue_.waiting()) wait_seconds = 0.0;
    if (wait_seconds > 0.0 && !close_) wait_for_input(wait_seconds);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) close_ = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Messages also arrive outside the pump (sent while the window changes
    // size, say): they gather in `pending_` until now. The runner may pump
    // more than once for one frame (while it waits out the frame gap): what
    // an earlier call gave stays.
    for (std::string& file : pending_.dropped) input.dropped.push_back(std::move(file));
    input.f11_presses += pending_.f11_presses;
    input.space_pressed = input.space_pressed || pending_.space_pressed;
    input.escape_pressed = input.escape_pressed || pending_.escape_pressed;
    input.back_pressed = input.back_pressed || pending_.back_pressed;
    pending_ = FrameInput{};
    return !close_;
  }

  bool focused() override { return GetForegroundWindow() == hwnd_; }

  bool take_repaint_request() override { return std::exchange(repaint_requested_, false); }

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
  bool queue_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  Status create_gl_context();
  void wait_for_input(double seconds);

  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC gl_ = nullptr;
  HICON icon_ = nullptr;
  bool core_ = false;
  bool backend_ = false;
  bool close_ = false;
  bool fullscreen_ = false;
  float min_width_ = 0, min_height_ = 0;  // points
  UINT dpi_ = kBaseDpi;
  DWORD ex_style_ = 0;
  WINDOWPLACEMENT saved_placement_{};
  LONGLONG start_ = 0;
  FrameInput pending_;
  bool repaint_requested_ = true;
  InputQueue input_queue_;
  HANDLE timer_ = nullptr;    // the frame pacing's waitable timer
  bool fine_timer_ = false;   // a high-resolution one (Windows 10 1803)
  bool fine_period_ = false;  // else: timeBeginPeriod(1) in force
};

// ---- frame pacing ----
// A wait's timeout (MsgWaitForMultipleObjectsEx, Sleep) counts in system ticks
// of 15.6 ms: a 60-frame cap built on it alternates 15.6 and 31.2 ms frames.
// A waitable timer ends the wait on time instead: a high-resolution one where
// the system has it, else an ordinary one with the tick shortened to 1 ms
// (timeBeginPeriod) while frames come fast, that is while something moves;
// at rest the waits are long and the system keeps its own tick.
void Win32Window::wait_for_input(double seconds) {
  if (!timer_) {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    fine_timer_ = timer_ != nullptr;
    if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  const bool moving = seconds < kRestingWait;
  if (!fine_timer_ && moving != fine_period_)
    fine_period_ = (moving ? timeBeginPeriod(1) : timeEndPeriod(1)) == TIMERR_NOERROR && moving;
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<LONGLONG>(1, std::llround(seconds * 1e7));  // relative, in 100 ns
  if (timer_ && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
    MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    CancelWaitableTimer(timer_);
  } else {
    const auto ms = static_cast<DWORD>(std::ceil(seconds * 1000));
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The backend reads input only while an ImGui context exists; buttons,
  // keys and text go to ImGui through the input queue instead.
  if (self && self->backend_ && !self->queue_input(hwnd, msg, wparam, lparam) &&
      ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam))
    return TRUE;
  if (self) return self->handle(hwnd, msg, wparam, lparam);
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// True when the message was queued for ImGui; the window's own handling
// (Space, F11, DefWindowProc) still follows.
bool Win32Window::queue_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  int button = -1;
  bool down = false;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      button = 0, down = true;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      button = 1, down = true;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      button = 2, down = true;
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      button = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4, down = true;
      break;
    case WM_LBUTTONUP:
      button = 0;
      break;
    case WM_RBUTTONUP:
      button = 1;
      break;
    case WM_MBUTTONUP:
      button = 2;
      break;
    case WM_XBUTTONUP:
      button = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
      if (wparam < 256)
        input_queue_.key(static_cast<int>(wparam), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN,
                         KeyModifiers{held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), false});
      return true;
    }
    case WM_CHAR:
      input_queue_.text_utf16(static_cast<unsigned int>(wparam));
      return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      const float steps = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
      if (msg == WM_MOUSEWHEEL)
        input_queue_.wheel(0.0f, steps);
      else
        input_queue_.wheel(steps, 0.0f);
      return true;
    }
    case WM_KILLFOCUS:
      input_queue_.keys_released();
      return false;
    default:
      return false;
  }
  // The window holds the mouse from the first press to the last release, so
  // a drag that leaves it still ends in it.
  const bool held_before = input_queue_.any_button_down();
  const float s = pixel_scale();
  input_queue_.mouse_button(button, down, static_cast<float>(GET_X_LPARAM(lparam)) / s,
                            static_cast<float>(GET_Y_LPARAM(lparam)) / s);
  if (down && !held_before && GetCapture() == nullptr) SetCapture(hwnd);
  if (!down && !input_queue_.any_button_down() && GetCapture() == hwnd) ReleaseCapture();
  return true;
}

LRESULT Win32Window::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const SIZE min = outer_size(to_pixels(min_width_, dpi_), to_pixels(min_height_, dpi_), kStyle,
                                  ex_style_, dpi_);
      info->ptMinTrackSize.x = min.cx;
      info->ptMinTrackSize.y = min.cy;
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another DPI (or the user changed the scaling):
      // the system suggests a rectangle that keeps the size in points. The
      // runner sees the new pixel_scale and rebuilds the fonts for it.
      dpi_ = HIWORD(wparam) ? HIWORD(wparam) : kBaseDpi;
      const RECT* r = reinterpret_cast<const RECT*>(lparam);
      if (fullscreen_) {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST), &mi))
          SetWindowPos(hwnd, nullptr, mi.rcMonitor.left, mi.rcMonitor.top,
                       mi.rcMonitor.right - mi.rcMonitor.left,
                       mi.rcMonitor.bottom - mi.rcMonitor.top, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_CLOSE:
      close_ = true;  // the runner ends the loop and closes the window
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every frame paints the whole client area
    case WM_PAINT:
      // The next frame is presented even if unchanged; the runner paints it.
      ValidateRect(hwnd, nullptr);
      repaint_requested_ = true;
      return 0;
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
    case WM_QUERYENDSESSION:
      // Logging off or shutting down: no frame may come after this, and
      // the session may be ended without a WM_CLOSE.
      if (on_session_end) on_session_end();
      return TRUE;
    case WM_ENDSESSION:
      // What changed between the question and the end (wparam: it ends).
      if (wparam && on_session_end) on_session_end();
      return 0;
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
  declare_dpi_awareness();  // done at process start; here for programs without it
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
  min_width_ = options.min_width;
  min_height_ = options.min_height;
  // Made on the primary monitor, hidden: its DPI gives the size in pixels.
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  hwnd_ = CreateWindowExW(ex_style_, kClassName, widen(options.title).c_str(), kStyle, work.left,
                          work.top, 640, 480, nullptr, nullptr, instance, this);
  if (!hwnd_) return win_error("視窗建立失敗", GetLastError());
  dpi_ = window_dpi(hwnd_);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi)) work = mi.rcWork;
  const int w = to_pixels(options.width, dpi_), h = to_pixels(options.height, dpi_);
  const SIZE outer = outer_size(w, h, kStyle, ex_style_, dpi_);
  const PixelRect work_area{work.left, work.top, work.right - work.left, work.bottom - work.top};
  // Without fitting: exactly the size asked for, centred as far as it fits.
  const int min_w = options.fit_work_area ? to_pixels(min_width_, dpi_) : w;
  const int min_h = options.fit_work_area ? to_pixels(min_height_, dpi_) : h;
  const PixelRect r = fit_window(w, h, min_w, min_h, outer.cx - w, outer.cy - h, work_area);
  SetWindowPos(hwnd_, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (Status s = create_gl_context(); !s.ok()) return s;
  DragAcceptFiles(hwnd_, TRUE);
  set_console_close_window(hwnd_);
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

void NativeWindow::raise_running_copy(const std::string& title) {
  HWND other = FindWindowW(kClassName, widen(title).c_str());
  if (!other) return;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  // Allowed: the user's click on the box's OK was the last input.
  SetForegroundWindow(other);
}

}  // namespace kv
