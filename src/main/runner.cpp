// The runner: the window (native_window.h) with Dear ImGui on OpenGL 3,
// driving the App's frame hooks until the window closes. Sections: window and
// context; the frame loop; the capture; shutdown.
#include "main/runner.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/pixel_scale.h"
#include "main/args.h"
#include "main/font_texture.h"
#include "main/native_window.h"
#include "platform/platform.h"
#include "stage/gl_names.h"
#include "stage/glyph_cache.h"
#include "stage/glyph_gl.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/picture.h"
#include "stage/renderer_services.h"
#include "stage/wheel_view.h"
#include "ui/fonts.h"

namespace kv {

namespace {

// Tears down in the reverse order of building: the renderer and the platform
// backend need the ImGui context, which needs the window's GL context.
struct Session {
  std::unique_ptr<NativeWindow> window;
  bool imgui = false, platform_backend = false, gl_backend = false;
  FontTexture font_texture;
  ~Session() {
    if (gl_backend) {
      font_texture.release();
      ImGui_ImplOpenGL3_Shutdown();
    }
    if (platform_backend) window->stop_imgui();
    if (imgui) {
      // A background atlas still baking is nobody's now: the window closes at
      // once and the worker frees it when done.
      abandon_ui_font_builds();
      ImGui::DestroyContext();
    }
  }
};

// The frame just rendered, read back from the back buffer, rows from the top.
CapturedImage capture_frame(NativeWindow& window) {
  CapturedImage img;
  window.drawable_size(img.width, img.height);
  if (img.width <= 0 || img.height <= 0) return img;
  std::size_t row = static_cast<std::size_t>(img.width) * 4;
  std::vector<std::uint8_t> raw(row * img.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  img.rgba.resize(raw.size());
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&raw[(img.height - 1 - y) * row], row, &img.rgba[y * row]);
  return img;
}

// A background atlas that ran out of memory is dropped: the one in use still
// draws every character seen so far.
bool swap_fonts(App& app) {
  try {
    return swap_ui_fonts_if_ready();
  } catch (const std::bad_alloc&) {
    set_notice(app, "記憶體不足，有些字可能顯示不出來");
    return false;
  }
}

// What the stage is doing, for the frame log.
const char* frame_phase(const App& app) {
  if (std::holds_alternative<Idle>(app.phase)) return "idle";
  // The result card's first moments: it scales in, then its texts settle.
  constexpr double kPopIn = 0.75;
  if (const auto* r = std::get_if<ResultsShown>(&app.phase);
      r && app.now >= r->since && app.now < r->since + kPopIn)
    return "pop-in";
  if (celebration_active(app.celebration)) return "celebration";
  if (std::holds_alternative<ResultsShown>(app.phase)) return "overlay";
  return "spin";
}

// With KV_FRAME_LOG naming a file, one line per presented frame: the window
// clock and the process's CPU time (all threads, std::clock), both in seconds,
// and the phase. bench/frame_bench.sh reads it.
struct FrameLog {
  std::FILE* file = nullptr;
  FrameLog() {
    if (auto path = platform().env("KV_FRAME_LOG"); path && !path->empty())
      file = std::fopen(path->c_str(), "w");
  }
  ~FrameLog() {
    if (file) std::fclose(file);
  }
  void frame(double wall, const App& app) {
    if (!file) return;
    std::fprintf(file, "%.6f %.6f %s\n", wall, static_cast<double>(std::clock()) / CLOCKS_PER_SEC,
                 frame_phase(app));
    std::fflush(file);
  }
};

// With KV_CLOCK_SCALE a positive number, the program's clock runs that many
// times as fast as the window's (the frame pacing keeps real time). Under
// Valgrind a frame takes most of a second: bench/idle_instructions.sh slows
// the clock so that what changes from one counted frame to the next is what
// changes in 50 ms, not what changes in a second (the wheel's lamps, which
// take turns every 0.625 s, would otherwise change in every frame counted).
double clock_scale() {
  const auto text = platform().env("KV_CLOCK_SCALE");
  if (!text) return 1.0;
  const std::optional<double> scale = parse_decimal(*text);
  return scale && *scale > 0.0 ? *scale : 1.0;
}

// The whole pixels inside each of the frame's opaque grounds.
std::vector<PixelBox> ground_pixels(const ImDrawData& d, const std::vector<ImVec4>& grounds) {
  std::vector<PixelBox> out;
  const ImVec2 o = d.DisplayPos, s = d.FramebufferScale;
  for (const ImVec4& g : grounds) {
    const PixelBox r{static_cast<int>(std::ceil((g.x - o.x) * s.x)),
                     static_cast<int>(std::ceil((g.y - o.y) * s.y)),
                     static_cast<int>(std::floor((g.z - o.x) * s.x)),
                     static_cast<int>(std::floor((g.w - o.y) * s.y))};
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

// With KV_FRAME_CHECK naming a file, every frame rendered only where it
// changed is rendered again whole, and the two pictures are compared; at the
// end the file gets "partial N differing M". The window test reads it.
class FrameCheck {
 public:
  FrameCheck() {
    if (auto path = platform().env("KV_FRAME_CHECK"); path && !path->empty()) path_ = *path;
  }
  ~FrameCheck() {
    if (path_.empty()) return;
    if (std::FILE* f = std::fopen(path_.c_str(), "w")) {
      std::fprintf(f, "partial %ld differing %ld\n", partial_, differing_);
      std::fclose(f);
    }
  }
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  void before_partial(const ImDrawData& d) {
    if (path_.empty()) return;
    commands_.resize(static_cast<std::size_t>(d.CmdListsCount));
    for (int n = 0; n < d.CmdListsCount; ++n) commands_[n] = d.CmdLists[n]->CmdBuffer;
  }
  void after_partial(ImDrawData& d, NativeWindow& window) {
    if (path_.empty()) return;
    ++partial_;
    const CapturedImage cut = capture_frame(window);
    for (int n = 0; n < d.CmdListsCount; ++n) d.CmdLists[n]->CmdBuffer.swap(commands_[n]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&d);
    if (capture_frame(window).rgba != cut.rgba) ++differing_;
  }

 private:
  std::string path_;
  std::vector<ImVector<ImDrawCmd>> commands_;
  long partial_ = 0, differing_ = 0;
};

// A software renderer (llvmpipe) compiles its pipeline for each mix of
// texture, filter, blending and target the first time it draws with that mix:
// some tens of milliseconds of the first frame. The stage's mixes are drawn
// here first, a few pixels each, into the back buffer that the first frame
// clears, at a time the first atlas may still bake on its worker. Needs the
// backend's device objects and the stage's textures and hooks.
void warm_up_renderer() {
  constexpr float kSide = 8.0f;
  const std::uint8_t coverage[4] = {255, 128, 64, 0};
  const unsigned text_texture = make_coverage_texture(2, 2, coverage);
  if (!text_texture) return;
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(text_texture)));
  list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(kSide, kSide));
  const ImU32 colour = IM_COL32(200, 150, 100, 200);
  auto quad = [&](float x) {
    list.PrimReserve(6, 4);
    list.PrimRectUV(ImVec2(x, 0.0f), ImVec2(x + 2.0f, 2.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                    colour);
  };
  quad(0.0f);  // text, filtered
  {
    const UnfilteredText unfiltered(&list);
    quad(2.0f);
  }
  {
    const FlatFill flat(&list);
    list.AddRectFilled(ImVec2(4.0f, 0.0f), ImVec2(6.0f, 2.0f), colour);
  }
  {
    const OpaqueFill opaque(&list);
    list.AddRectFilled(ImVec2(6.0f, 0.0f), ImVec2(8.0f, 2.0f), IM_COL32(200, 150, 100, 255));
  }
  // A picture: the same mixes into a texture, then drawn as pictures are.
  PictureTexture picture;
  if (picture_framebuffer_ready())
    picture = render_picture(list, 0, 0, static_cast<int>(kSide), 2, 1.0f, false);
  if (picture.texture) {
    begin_picture_draw(&list, picture);
    list.PrimReserve(6, 4);
    list.PrimRectUV(ImVec2(0.0f, 2.0f), ImVec2(kSide, 4.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f),
                    IM_COL32_WHITE);
    smooth_picture_draw(&list, picture, true);
    list.PrimReserve(6, 4);
    list.PrimRectUV(ImVec2(0.0f, 4.0f), ImVec2(kSide, 7.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f),
                    IM_COL32_WHITE);
    smooth_picture_draw(&list, picture, false);
    end_picture_draw(&list);
  }
  ImDrawData d;
  ImDrawList* lists[] = {&list};
  d.Valid = true;
  d.CmdLists = lists;
  d.CmdListsCount = 1;
  d.TotalVtxCount = list.VtxBuffer.Size;
  d.TotalIdxCount = list.IdxBuffer.Size;
  d.DisplayPos = ImVec2(0.0f, 0.0f);
  d.DisplaySize = ImVec2(kSide, kSide);
  d.FramebufferScale = ImVec2(1.0f, 1.0f);
  ImGui_ImplOpenGL3_RenderDrawData(&d);
  drop_picture(picture);
  const GLuint name = text_texture;
  glDeleteTextures(1, &name);
}

}  // namespace

double frame_gap_left(double frame_began, double now, double min_gap) {
  if (frame_began < 0.0 || !(min_gap > 0.0)) return 0.0;
  // A clock that went back (or a wild reading) waits no longer than one gap.
  return std::clamp(frame_began + min_gap - now, 0.0, min_gap);
}

double frame_slot(double frame_began, double now, double min_gap) {
  if (frame_began < 0.0 || !(min_gap > 0.0)) return now;
  const double slot = frame_began + min_gap;
  return now >= slot && now - slot < min_gap ? slot : now;
}

namespace {

// Returns once the renderer has painted everything it was given.
void finish_rendering() {
  using Finish = void(APIENTRY*)();
  static const auto finish = reinterpret_cast<Finish>(imgl3wGetProcAddress("glFinish"));
  if (finish) finish();
}

}  // namespace

double show_wait(double frame_began, double now, double min_gap) {
  if (!(min_gap > 0.0)) return 0.0;
  return std::clamp(frame_began + kShowPhase * min_gap - now, 0.0, min_gap);
}

RunEnd run_window(const WindowOptions& options, const LaunchOptions& launch,
                  const std::string& data_path) {
  RunEnd end;
  // ---- window and context ----
  // The first font atlas bakes on a worker while the window opens and the GL
  // driver loads; create_app takes it over (or drops it when its guess of the
  // pixel scale or the data was wrong). A start that fails before waits for it.
  CreationContext ctx;
  ctx.full_fonts_now = launch.shot.has_value();  // a picture must show every glyph
  prepare_app_fonts(ctx, launch, data_path);
  struct PreparedFonts {
    ~PreparedFonts() { abandon_ui_font_builds(); }
  } prepared_fonts;
  Session session;
  {
    auto opened = NativeWindow::open(options);
    if (!opened) {
      end.failure = opened.error();
      end.graphics_failure = opened.error().code != kNoScreenError;
      return end;
    }
    session.window = std::move(opened.value());
  }
  NativeWindow& window = *session.window;
  // Boxes and dialogs are owned by the window while it is open; let go of it
  // before it closes.
  struct MainWindowShown {
    explicit MainWindowShown(void* w) { set_main_window(w); }
    ~MainWindowShown() { set_main_window(nullptr); }
    MainWindowShown(const MainWindowShown&) = delete;
    MainWindowShown& operator=(const MainWindowShown&) = delete;
  } main_window_shown(window.native_handle());

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.imgui = true;
  session.platform_backend = window.start_imgui();
  session.gl_backend = ImGui_ImplOpenGL3_Init(window.glsl_version());
  if (!session.platform_backend || !session.gl_backend) {
    end.failure = Error{"ImGui 繪圖後端無法啟動", 0};
    return end;
  }
  // The backend's device objects now: made by the first frame they would
  // bring an RGBA copy of our atlas (see font_texture.h). They would make a
  // texture of ImGui's own default atlas too, which create_app replaces
  // unseen; building that one would wait while the first atlas bakes (see
  // hold_atlas_builder), so the backend is handed one blank texel instead.
  {
    ImFontAtlas& unused = *ImGui::GetIO().Fonts;
    unused.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
    *unused.TexPixelsRGBA32 = 0;
    unused.TexWidth = unused.TexHeight = 1;
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    unused.ClearTexData();
  }

  // The renderer's services to the stage's painters
  // (stage/renderer_services.h): each OpenGL module below adds what it made,
  // all are installed at once, and uninstalled before any is freed.
  RendererServices services;
  // Flat fills on a texture of their own, opaque ones without blending
  // (stage/paint.h); dropped before the context goes.
  struct FlatFillTexture {
    ImTextureID id = create_flat_fill_texture();
    FlatFillTexture(RendererServices& services, const char* glsl_version) {
      add_flat_fill_services(services, id, glsl_version);
    }
    ~FlatFillTexture() {
      if (id) destroy_flat_fill_texture(id);
    }
    FlatFillTexture(const FlatFillTexture&) = delete;
    FlatFillTexture& operator=(const FlatFillTexture&) = delete;
  } flat_fill{services, window.glsl_version()};
  struct UnfilteredTextSampler {
    explicit UnfilteredTextSampler(RendererServices& services) { start_unfiltered_text(services); }
    ~UnfilteredTextSampler() { stop_unfiltered_text(); }
    UnfilteredTextSampler(const UnfilteredTextSampler&) = delete;
    UnfilteredTextSampler& operator=(const UnfilteredTextSampler&) = delete;
  } unfiltered_text{services};
  // Finished pictures of outlined texts, of the wheel's turning part and of
  // the panels at rest (stage/picture.h); KV_PAINT_DIRECT=1 paints everything
  // directly, for comparing the two. The panels' and the wheel's go first:
  // they share the framebuffer.
  struct StagePictures {
    explicit StagePictures(RendererServices& services) {
      const auto direct = platform().env("KV_PAINT_DIRECT");
      if (direct && *direct == "1") return;
      if (start_outlined_text_pictures(services)) start_wheel_pictures(services);
    }
    ~StagePictures() {
      drop_window_pictures();
      stop_wheel_pictures();
      stop_outlined_text_pictures();
    }
    StagePictures(const StagePictures&) = delete;
    StagePictures& operator=(const StagePictures&) = delete;
  } stage_pictures{services};
  struct InstalledServices {
    explicit InstalledServices(const RendererServices& services) {
      install_renderer_services(services);
    }
    ~InstalledServices() { install_renderer_services(RendererServices{}); }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
  } installed_services{services};
  // The stage's glyph pages are textures: freed while the context is there.
  struct StageGlyphs {
    StageGlyphs() = default;
    ~StageGlyphs() { shutdown_stage_glyphs(); }
    StageGlyphs(const StageGlyphs&) = delete;
    StageGlyphs& operator=(const StageGlyphs&) = delete;
  } stage_glyphs;

  // While the first atlas may still bake.
  warm_up_renderer();

  GLint max_texture = 0;
  glGetIntegerv(gl::kMaxTextureSize, &max_texture);

  ctx.native_window = window.native_handle();
  ctx.max_texture_size = max_texture > 0 ? max_texture : 4096;
  float pixel_scale = window.pixel_scale();
  ctx.pixel_scale = pixel_scale;
  auto created = create_app_or_error(ctx, launch, data_path);
  if (!created) {
    end.failure = created.error();
    end.graphics_failure = false;
    return end;
  }
  std::unique_ptr<App> app = std::move(created.value());
  // A save of a long list takes tens of milliseconds: written beside the
  // frames, it never holds one up.
  app->save.background = true;
  window.on_session_end = [&app] { on_session_end(*app); };
  session.font_texture.upload();

  // ---- the frame loop ----
  FrameLog frame_log;
  FrameCheck frame_check;
  FrameDamage shown;
  // The back buffer holds the picture the window shows: a frame may render
  // and show only what changed.
  bool buffer_kept = false;
  bool window_asked = false;
  int shown_width = 0, shown_height = 0;
  double wait_seconds = 0.0;
  double frame_began = -1.0;
  // A screenshot run's clock counts frames, not seconds: it runs unpaced.
  const double min_gap = launch.shot ? 0.0 : kMinFrameSeconds;
  const double scale = clock_scale();
  for (;;) {
    FrameInput input;
    if (!window.pump(wait_seconds, input)) break;
    bool open = true;
    for (double left;
         open && (left = frame_gap_left(frame_began, window.seconds(), min_gap)) > 0.0;)
      open = window.pump(left, input);
    if (!open) break;
    frame_began = frame_slot(frame_began, window.seconds(), min_gap);
    double held = 0.0;
    input.focused = window.focused();
    input.time = scale * window.seconds();

    // The window moved to a monitor of another DPI.
    bool rescaled = false;
    if (window.pixel_scale() != pixel_scale) {
      pixel_scale = window.pixel_scale();
      rescaled = set_pixel_scale(pixel_scale);
    }
    if (swap_fonts(*app) || rescaled) {
      session.font_texture.upload();
      shown.forget();
      // The new atlas may reuse the old texture's name.
      drop_window_pictures();
    }
    if (window.take_repaint_request()) {
      shown.forget();
      window_asked = true;
    }

    ImGui_ImplOpenGL3_NewFrame();
    window.imgui_new_frame();
    // ImGui wants a positive step even while a screenshot run's clock stands.
    ImGuiIO& io = ImGui::GetIO();
    if (!(io.DeltaTime > 0.0f)) io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();

    app->window = WindowRequests{};
    schedule_repaint(*app);
    update(*app, input);

    ImGui::Render();
    snap_glyphs_to_pixels(*ImGui::GetDrawData(), io.Fonts->TexID);
    // A glyph page started afresh may hold other glyphs at the same places:
    // that counts as a change, for the panels' pictures and for the frame.
    const std::size_t glyphs = stage_font_generation() * 1000003u + glyph_cache_stats().resets;
    // Panels that stay the same are drawn from their pictures.
    draw_windows_from_pictures(*ImGui::GetDrawData(), glyphs);
    // A frame that would show the picture already on screen is neither
    // rendered nor presented: a software renderer would spend a core on it.
    // Input that changes nothing and a page or a dialog at rest come here;
    // the wait below stays the same. Where the back buffer keeps the last
    // frame, only the pixels that can differ are rendered and shown (at rest,
    // the turning rays, the lanterns and the pulsing button).
    ImDrawData& draw = *ImGui::GetDrawData();
    const FrameDamage::Change change =
        shown.compare(draw, glyphs + 7919u * glyph_cache_stats().glyphs);
    if (!change.none() || app->window.capture) {
      const bool partial = buffer_kept && !change.full && !app->window.capture;
      int w = 0, h = 0;
      window.drawable_size(w, h);
      glViewport(0, 0, w, h);
      glClearColor(kDeepRed.r / 255.f, kDeepRed.g / 255.f, kDeepRed.b / 255.f, 1.f);
      if (partial) {
        frame_check.before_partial(draw);
        shown.limit_to(draw, change.rects);
        // A clear cut to a rectangle costs a software renderer as much as
        // painting it: only what no opaque ground will cover is cleared.
        const std::vector<PixelBox> grounds = ground_pixels(draw, take_opaque_grounds());
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& changed : change.rects)
          for (const PixelBox& r : outside(changed, grounds)) {
            glScissor(r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0);
            glClear(GL_COLOR_BUFFER_BIT);
          }
        glDisable(GL_SCISSOR_TEST);
      } else {
        glClear(GL_COLOR_BUFFER_BIT);
      }
      ImGui_ImplOpenGL3_RenderDrawData(&draw);
      if (partial) frame_check.after_partial(draw, window);

      // ---- the capture ----
      if (app->window.capture) save_screenshot_png(*app->window.capture, capture_frame(window));
      // Copied to the window, a frame shows at once: every frame is shown at
      // the same moment after it began, rendered to the end first. (A swap
      // goes at the display's pace, where it has one.)
      if (buffer_kept || window.keeps_back_buffer()) {
        finish_rendering();
        held = show_wait(frame_began, window.seconds(), min_gap);
        if (held > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(held));
      }
      if (partial) {
        window.present_part(change.rects);
      } else if (window.keeps_back_buffer() && !window_asked && w == shown_width &&
                 h == shown_height) {
        window.present_part({PixelBox{0, 0, w, h}});
        buffer_kept = true;
      } else {
        // A swap lets the driver take the window's new size; the back
        // buffer's pixels are undefined after it.
        window.swap();
        buffer_kept = false;
      }
      window_asked = false;
      shown_width = w;
      shown_height = h;
      frame_log.frame(window.seconds(), *app);
    }

    if (app->window.fullscreen) window.set_fullscreen(*app->window.fullscreen);
    if (app->window.close) break;
    // The time a frame was held counts toward the wait for the next.
    wait_seconds = std::max(0.0, app->window.repaint_after.value_or(0.25) - held);
  }

  // ---- shutdown ----
  window.on_session_end = nullptr;
  on_exit(*app);
  end.shot_failed = app->shot.failed->load();
  app.reset();
  return end;
}

}  // namespace kv
