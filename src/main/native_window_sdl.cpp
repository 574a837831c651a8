// The window system on Linux: SDL2 with an OpenGL 3.2 core context.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "main/native_window.h"

namespace kv {

namespace {

Error sdl_error(const char* what) { return Error{std::string(what) + "：" + SDL_GetError(), 0}; }

// Only the drivers that put a window on a screen. Without a display SDL would
// fall back to an off-screen driver: the program would run unseen, for ever,
// holding the single-instance lock. A driver list in SDL_VIDEODRIVER is kept
// as far as it names these.
std::vector<std::string> screen_video_drivers() {
  const std::vector<std::string> screen = {"x11", "wayland"};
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
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, static_cast<int>(std::lround(options.width)),
                               static_cast<int>(std::lround(options.height)), flags);
    if (!window_) return sdl_error("視窗建立失敗");
    SDL_SetWindowMinimumSize(window_, static_cast<int>(options.min_width),
                             static_cast<int>(options.min_height));
    set_icon(window_, options.icon);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) return sdl_error("OpenGL 3.2 無法啟動");
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(1);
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
  void imgui_new_frame() override { ImGui_ImplSDL2_NewFrame(); }

  bool pump(double wait_seconds, FrameInput& input) override {
    bool running = true;
    SDL_Event e;
    bool have = wait_seconds > 0.0 ? SDL_WaitEventTimeout(
                                         &e, static_cast<int>(std::ceil(wait_seconds * 1000))) != 0
                                   : SDL_PollEvent(&e) != 0;
    while (have) {
      ImGui_ImplSDL2_ProcessEvent(&e);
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

  bool focused() override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  bool take_repaint_request() override { return std::exchange(repaint_requested_, false); }

  double seconds() override {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  void drawable_size(int& width, int& height) override {
    SDL_GL_GetDrawableSize(window_, &width, &height);
  }
  void swap() override { SDL_GL_SwapWindow(window_); }
  void set_fullscreen(bool on) override {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool video_ = false;
  bool backend_ = false;
  bool repaint_requested_ = true;
  Uint64 start_ = 0;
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
