// The window system on Linux: SDL2 with an OpenGL 3.2 core context.
//
// Sizes are in GUI points, as on Windows: pixels = points x the desktop's
// scale. On X11 the window, the framebuffer and the mouse are in pixels and
// the scale is the desktop's Xft.dpi / 96 (or the KV_SCALE override), read
// again every second so that a change of the desktop's scaling rebakes the
// fonts; on Wayland SDL gives the window in points and the framebuffer in
// pixels, and the scale is their ratio.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "main/desktop_scale.h"
#include "main/input_queue.h"
#include "main/native_window.h"
#include "main/native_window_x11.h"

namespace kv {

namespace {

Error sdl_error(const char* what) { return Error{std::string(what) + "：" + SDL_GetError(), 0}; }

// Whether a Wayland compositor could be reached at all. Without a socket to
// name, the Wayland library writes its own complaint about XDG_RUNTIME_DIR to
// standard error before the program can say that there is no screen.
bool wayland_reachable() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return (socket && *socket) || (display && display[0] == '/') || (runtime && *runtime);
}

// Only the drivers that put a window on a screen. Without a display SDL would
// fall back to an off-screen driver: the program would run unseen, for ever,
// holding the single-instance lock. A driver list in SDL_VIDEODRIVER is kept
// as far as it names these.
std::vector<std::string> screen_video_drivers() {
  std::vector<std::string> screen = {"x11"};
  if (wayland_reachable()) screen.push_back("wayland");
  std::vector<std::string> out;
  if (const char* asked = SDL_getenv("SDL_VIDEODRIVER")) {
    std::string list = asked;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      std::string name = list.substr(start, comma - start);
      if (std::find(screen.begin(), screen.end(), name) != screen.end()) out.push_back(name);
      start = comma + 1;
    }
  }
  return out.empty() ? screen : out;
}

void set_icon(SDL_Window* window, const std::vector<std::uint8_t>& icon) {
  if (icon.size() != static_cast<std::size_t>(kIconSize * kIconSize * 4)) return;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.data()), kIconSize,
                                         kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

class SdlWindow final : public NativeWindow {
 public:
  ~SdlWindow() override {
    stop_imgui();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  Status open(const WindowOptions& options) {
    std::string tried;
    for (const std::string& driver : screen_video_drivers()) {
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        video_ = true;
        break;
      }
      tried += (tried.empty() ? "" : "；") + driver + "：" + SDL_GetError();
    }
    if (!video_) return Error{"找不到可以顯示視窗的螢幕（" + tried + "）", kNoScreenError};
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // Made hidden: on X11 its size in pixels is known only once the window's
    // connection can be asked for the desktop's scale.
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, static_cast<int>(std::lround(options.width)),
                               static_cast<int>(std::lround(options.height)), flags);
    if (!window_) return sdl_error("視窗建立失敗");
    min_width_ = options.min_width;
    min_height_ = options.min_height;
    x11_ = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
    if (x11_) {
      if (const char* asked = SDL_getenv(kScaleVariable)) override_ = scale_from_override(asked);
      scale_ = desktop_scale();
      if (scale_ != 1.0f) {
        SDL_SetWindowSize(window_, to_pixels(options.width), to_pixels(options.height));
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
    SDL_SetWindowMinimumSize(window_, to_pixels(min_width_), to_pixels(min_height_));
    SDL_ShowWindow(window_);
    set_icon(window_, options.icon);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) return sdl_error("OpenGL 3.2 無法啟動");
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(1);
    if (x11_) {
      using GetString = const unsigned char* (*)(unsigned);
      constexpr unsigned kRenderer = 0x1F01;  // GL_RENDERER
      auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* renderer = get_string ? get_string(kRenderer) : nullptr;
      copier_ = BackBufferCopier::for_current_context(reinterpret_cast<const char*>(renderer));
    }
    start_ = SDL_GetPerformanceCounter();
    return {};
  }

  void* native_handle() override { return window_; }
  const char* glsl_version() override { return "#version 150"; }

  bool start_imgui() override {
    backend_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    return backend_;
  }
  void stop_imgui() override {
    if (backend_) ImGui_ImplSDL2_Shutdown();
    backend_ = false;
  }
  // The queued input goes to ImGui first (a click moves the pointer to where
  // it happened). Laid out for the size the window has, not the one SDL assumed (after a
  // full-screen request with no window manager). On X11 the backend measures
  // in pixels, as the server does; ImGui is given points and draws into the
  // pixels through the framebuffer scale.
  void imgui_new_frame() override {
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    input_queue_.feed(io);
    if (const std::optional<PixelSize> real = real_size())
      io.DisplaySize = ImVec2(static_cast<float>(real->width), static_cast<float>(real->height));
    if (!x11_ || scale_ == 1.0f) return;
    const float s = scale_;
    io.DisplaySize = ImVec2(io.DisplaySize.x / s, io.DisplaySize.y / s);
    io.DisplayFramebufferScale = ImVec2(s, s);
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX)
      io.MousePos = ImVec2(io.MousePos.x / s, io.MousePos.y / s);
  }

  float pixel_scale() override {
    if (x11_) return scale_;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    return w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
  }

  bool pump(double wait_seconds, FrameInput& input) override {
    follow_desktop_scale();
    bool running = true;
    SDL_Event e;
    // Input still waiting for ImGui makes the next frame now.
    if (input_queue_.waiting()) wait_seconds = 0.0;
    bool have = wait_for_event(wait_seconds, e);
    while (have) {
      if (!queue_input(e)) ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
          repaint_requested_ = true;  // exposed, shown, resized, restored...
          break;
        case SDL_DROPFILE:
          if (e.drop.file) {
            input.dropped.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
          }
          break;
        case SDL_KEYDOWN:
          switch (e.key.keysym.scancode) {
            case SDL_SCANCODE_F11:
              ++input.f11_presses;
              break;
            case SDL_SCANCODE_SPACE:
              if (!e.key.repeat) input.space_pressed = true;
              break;
            case SDL_SCANCODE_ESCAPE:
              input.escape_pressed = true;
              break;
            case SDL_SCANCODE_AC_BACK:
              input.back_pressed = true;
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
      have = SDL_PollEvent(&e) != 0;
    }
    return running;
  }

  // SDL waits in whole milliseconds: rounding a 16.7 ms wait up to 17 gave 57.8
  // frames a second. It waits the whole milliseconds, and a wait of less than
  // one (what is left of the last) sleeps without watching for input: the
  // caller asks again for what is still left.
  static bool wait_for_event(double wait_seconds, SDL_Event& e) {
    const int whole_ms = static_cast<int>(wait_seconds * 1000.0);
    if (whole_ms >= 1) return SDL_WaitEventTimeout(&e, whole_ms) != 0;
    if (SDL_PollEvent(&e) != 0) return true;
    if (wait_seconds > 0.0)
      std::this_thread::sleep_for(std::chrono::duration<double>(wait_seconds));
    return false;
  }

  bool focused() override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  bool take_repaint_request() override { return std::exchange(repaint_requested_, false); }

  double seconds() override {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  void drawable_size(int& width, int& height) override {
    if (const std::optional<PixelSize> real = real_size()) {
      width = real->width;
      height = real->height;
      return;
    }
    SDL_GL_GetDrawableSize(window_, &width, &height);
  }
  void swap() override { SDL_GL_SwapWindow(window_); }
  bool keeps_back_buffer() override { return copier_.has_value(); }
  void present_part(const std::vector<PixelBox>& rects) override {
    if (!copier_) {
      swap();
      return;
    }
    // One copy of the rectangles' bounding box: each copy is a request to
    // the X server and a wait for the renderer, and the pixels between the
    // rectangles are the same in the back buffer as on screen.
    PixelBox box;
    for (const PixelBox& r : rects) box = bounding(box, r);
    if (box.empty()) return;
    int width = 0, height = 0;
    drawable_size(width, height);
    copier_->copy(box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
  }
  void set_fullscreen(bool on) override {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // From now on SDL's idea of the window's size may be only what it asked
    // for; the window system's answer is taken instead.
    fullscreen_asked_ = true;
  }

 private:
  int to_pixels(float points) const { return static_cast<int>(std::lround(points * scale_)); }

  float desktop_scale() const {
    if (override_) return *override_;
    return scale_from_resources(x11_resource_text(window_)).value_or(1.0f);
  }

  // The user changed the desktop's scaling: the window keeps its size in
  // points, and the runner rebakes the fonts for the new pixel_scale.
  void follow_desktop_scale() {
    if (!x11_ || override_) return;
    const double now = seconds();
    if (now - scale_checked_ < 1.0) return;
    scale_checked_ = now;
    const float s = desktop_scale();
    if (s == scale_) return;
    const float old = scale_;
    scale_ = s;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool resize =
        !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED));
    auto set_size = [&] {
      if (resize)
        SDL_SetWindowSize(window_, static_cast<int>(std::lround(w / old * s)),
                          static_cast<int>(std::lround(h / old * s)));
    };
    // SDL holds a window to its minimum size at once: growing, the window
    // first; shrinking, the minimum first.
    if (s > old) set_size();
    SDL_SetWindowMinimumSize(window_, to_pixels(min_width_), to_pixels(min_height_));
    if (s < old) set_size();
    repaint_requested_ = true;
  }

  // Buttons, keys, text and the wheel go to ImGui through the input queue,
  // the rest straight to the backend. True when `e` was queued.
  bool queue_input(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // SDL's numbering: left, middle, right, X1, X2; ImGui's: left, right, middle, X1, X2.
        static constexpr int kImGuiButton[] = {-1, 0, 2, 1, 3, 4};
        const int b = e.button.button < 6 ? kImGuiButton[e.button.button] : -1;
        input_queue_.mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, static_cast<float>(e.button.x),
                                  static_cast<float>(e.button.y));
        return true;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const Uint16 mod = e.key.keysym.mod;
        input_queue_.key(e.key.keysym.scancode, e.type == SDL_KEYDOWN,
                         KeyModifiers{(mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0,
                                      (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0});
        return true;
      }
      case SDL_TEXTINPUT:
        input_queue_.text_utf8(e.text.text);
        return true;
      case SDL_MOUSEWHEEL:
        // Whole steps, as the backend counts them.
        input_queue_.wheel(static_cast<float>((e.wheel.x > 0) - (e.wheel.x < 0)),
                           static_cast<float>((e.wheel.y > 0) - (e.wheel.y < 0)));
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_queue_.keys_released();
        return false;
      default:
        return false;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool video_ = false;
  bool backend_ = false;
  bool repaint_requested_ = true;
  Uint64 start_ = 0;
  bool x11_ = false;
  float scale_ = 1.0f;  // pixels per point on X11
  std::optional<float> override_;
  double scale_checked_ = 0.0;
  float min_width_ = 0.0f, min_height_ = 0.0f;

  bool fullscreen_asked_ = false;
  std::optional<BackBufferCopier> copier_;

  // The window's size as the X server has it, once full screen was asked for
  // (one round trip to the server a frame); nothing elsewhere.
  std::optional<PixelSize> real_size() {
    return fullscreen_asked_ ? x11_window_size(window_) : std::nullopt;
  }

  InputQueue input_queue_;
};

}  // namespace

Result<std::unique_ptr<NativeWindow>> NativeWindow::open(const WindowOptions& options) {
  auto w = std::make_unique<SdlWindow>();
  if (Status s = w->open(options); !s.ok()) return s.error();
  return std::unique_ptr<NativeWindow>(std::move(w));
}

// SDL reaches only its own windows.
void NativeWindow::raise_running_copy(const std::string&) {}

}  // namespace kv
