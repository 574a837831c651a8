// The App in the window: its creation (fonts, theme, sizes), the hooks the
// runner calls every frame, and the screenshot run. The App's state and its
// operations are below, in core/app.h.
//
// Sections: creation; the frame hooks; the screenshot run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/launch.h"
#include "platform/result.h"

namespace kv {

// ---- creation ----
struct CreationContext {
  void* native_window = nullptr;  // for the title-bar colours
  bool load_fonts = true;         // tests run on ImGui's own font
  bool full_fonts_now = false;    // bake every glyph before the first frame
  int max_texture_size = 8192;
  float pixel_scale = 1.0f;  // the window's pixels per GUI point
  bool start_audio = true;   // start the clip-rendering thread
};

// Prepares the current ImGui context (fonts, theme, sizes), loads the state and
// returns the App. Never fails.
std::unique_ptr<App> create_app(const CreationContext& ctx, LaunchOptions launch,
                                std::string data_path);
// Starts baking the fonts create_app will want, on a worker thread, before
// the window and its ImGui context exist (`ctx` as create_app will have it,
// but for the GL texture limit): create_app takes them over.
void prepare_app_fonts(const CreationContext& ctx, const LaunchOptions& launch,
                       const std::string& data_path);
// create_app for the runner: running out of memory while it loads the fonts
// (a 20 MB collection, an atlas of tens of MB) is a start-up failure to show
// the user, not a crash.
Result<std::unique_ptr<App>> create_app_or_error(const CreationContext& ctx, LaunchOptions launch,
                                                 std::string data_path);

// Text sizes and spacing of the layout into the current style.
void apply_text_sizes(bool mobile);

// Hands the text of the data the font atlas has not been given yet to it (new
// characters get glyphs).
void note_data_text(App& app);

// ---- frame hooks ----
// The input of one frame as the runner saw it (ImGui's io holds the rest).
struct FrameInput {
  double time = 0.0;                 // seconds since the runner started
  std::vector<std::string> dropped;  // files dropped this frame, in order
  int f11_presses = 0;               // repeats included
  bool space_pressed = false;        // a press that is not a key repeat
  bool escape_pressed = false;
  bool back_pressed = false;    // the keyboard's browser-back key
  std::optional<bool> focused;  // absent when the window does not say
};

// The whole frame, between ImGui::NewFrame and ImGui::Render.
void update(App& app, const FrameInput& input);
// The second per-frame hook: asks for the next frame.
void schedule_repaint(App& app);
// The exit hook: writes the data file when a save is pending; a failure is
// shown in a message box, the window being gone.
void on_exit(App& app);
// The session ends (logging off, shutting down): writes a pending save at
// once, without a box, which would hold the session's end up.
void on_session_end(App& app);

// ---- screenshot run ----
// One captured frame for the screenshot job: RGBA rows from the top.
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

inline constexpr double kShotFps = 30.0;
void screenshot_steps(App& app);
// Writes the image as PNG to the job's path and sets `done`; on failure sets
// `failed` and prints "截圖存檔失敗：{}" to standard error.
void save_screenshot_png(const ScreenshotJob& job, const CapturedImage& image);
// The PNG bytes of an RGBA image; an error when the pixel count is wrong.
Result<std::string> encode_png(const CapturedImage& image);

}  // namespace kv
