// The window system under the runner: one window with an OpenGL 3 context and
// the Dear ImGui platform backend that goes with it. The runner (runner.cpp)
// is the same everywhere; each window system has its own implementation file,
// chosen by CMake: SDL2 on Linux, Win32 with WGL on Windows.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/frame.h"
#include "main/frame_damage.h"
#include "main/startup.h"
#include "platform/result.h"

namespace kv {

// The error code of NativeWindow::open when there is no screen to put a window
// on at all (no display): nothing a graphics driver update would mend.
inline constexpr int kNoScreenError = -1;

class NativeWindow {
 public:
  // Opens the window and makes its OpenGL context current.
  static Result<std::unique_ptr<NativeWindow>> open(const WindowOptions& options);
  // Brings another running copy's window (found by its title) to the front,
  // restored if minimised. Where the window system lets no program do that
  // (SDL), nothing happens: the "already open" box tells the user.
  static void raise_running_copy(const std::string& title);
  virtual ~NativeWindow() = default;

  // What the title-bar colours are set on (SDL_Window*, HWND).
  virtual void* native_handle() = 0;
  // The GLSL version line for ImGui's OpenGL 3 renderer.
  virtual const char* glsl_version() = 0;

  // Starts and stops the ImGui platform backend; the ImGui context exists
  // in between.
  virtual bool start_imgui() = 0;
  virtual void stop_imgui() = 0;
  virtual void imgui_new_frame() = 0;

  // Waits up to `wait_seconds` for input (0: does not wait), then takes every
  // pending event, feeding ImGui and recording ours in `input`. False once the
  // window has been asked to close.
  virtual bool pump(double wait_seconds, FrameInput& input) = 0;
  virtual bool focused() = 0;
  // Seconds since the window opened.
  virtual double seconds() = 0;

  // Pixels per GUI point: the window's DPI / 96 where the window system lets
  // the program draw at the screen's own resolution, else 1. ImGui works in
  // points; the framebuffer, the fonts and the glyph cache are in pixels.
  virtual float pixel_scale() { return 1.0f; }

  // Whether the window system asked for the window's picture since the last
  // call (uncovered, shown again, resized): the next frame is presented even
  // when it would show the same picture as the last one.
  virtual bool take_repaint_request() = 0;

  virtual void drawable_size(int& width, int& height) = 0;
  virtual void swap() = 0;
  // Whether present_part can show a frame: the back buffer then keeps its
  // pixels until the next frame, which may render only what changed. After
  // swap() they are undefined, as ever.
  virtual bool keeps_back_buffer() { return false; }
  // Shows these pixels of the back buffer (rows from the top); the window
  // goes on showing the rest. Only where keeps_back_buffer().
  virtual void present_part(const std::vector<PixelBox>& rects) {
    (void)rects;
    swap();
  }
  // Called when the user logs off or the system shuts down, where the process
  // may end as soon as the window system's message has been answered: what
  // must not be lost is written from here. Where the session's end comes as
  // a quit event instead (SDL turns SIGTERM into one), the runner's own exit
  // does it and this is never called.
  std::function<void()> on_session_end;

  // Full screen on the window's monitor, without changing the display mode.
  virtual void set_fullscreen(bool on) = 0;
};

}  // namespace kv
