// The screenshot run: scripted frames, the capture request and the PNG writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "app/frame.h"
#include "core/import.h"
#include "core/press.h"
#include "platform/platform.h"

namespace kv {

namespace {

// Empties what the frame would draw, once ImGui has made it: with nothing to
// draw, the runner renders and presents the frame only when the frame before
// showed something.
void draw_nothing(ImGuiContext* ctx, ImGuiContextHook* hook) {
  if (ImDrawData* d = ImGui::GetDrawData()) {
    d->CmdLists = nullptr;
    d->CmdListsCount = 0;
    d->TotalVtxCount = d->TotalIdxCount = 0;
  }
  ImGui::RemoveContextHook(ctx, hook->HookId);
}

// The picture needs its own frame only. The frames before it are made in
// full, as on screen (the model moves on through the painters, and the glyph
// pages and finished pictures they fill are the same at the picture), but
// not drawn: a software renderer would spend most of a run on them.
void leave_frame_undrawn() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return;
  for (const ImGuiContextHook& h : ctx->Hooks)
    if (h.Callback == draw_nothing && h.Type == ImGuiContextHookType_RenderPost) return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_RenderPost;
  hook.Callback = draw_nothing;
  ImGui::AddContextHook(ctx, &hook);
}

}  // namespace

void screenshot_steps(App& app) {
  app.window.request_repaint(0.0);
  if (app.shot.done->load()) {
    app.window.close = true;
    return;
  }
  ++app.shot.frame;
  if (app.shot.frame == 3) {
    if (app.launch.import) {
      // The picture shows the dialog as a frame without a worker would.
      handle_dropped_file(app, *app.launch.import);
      finish_import_read(app);
    }
    if (app.launch.at) {
      press_start(app);
      app.press.rush = app.launch.rush;
    }
  }
  double at = app.launch.at.value_or(0.0);
  if (!app.shot.frozen && app.shot.frame >= 8 && app.now >= 0.1 + at) {
    app.shot.frozen = true;
    app.window.capture = ScreenshotJob{*app.launch.shot, app.shot.done, app.shot.failed};
  }
  if (!app.window.capture) leave_frame_undrawn();
}

Result<std::string> encode_png(const CapturedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return Error{"影像大小不符", 0};
  std::string out;
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                           static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4))
    return Error{"PNG 編碼失敗", 0};
  return out;
}

void save_screenshot_png(const ScreenshotJob& job, const CapturedImage& image) {
  Result<std::string> png = encode_png(image);
  Status written = png.ok() ? platform().write_file_flushed(job.path, *png) : Status(png.error());
  if (!written.ok()) {
    // A script waits on this run: the failure goes to standard error and into
    // the exit status.
    std::fprintf(stderr, "截圖存檔失敗：%s\n", written.error().message.c_str());
    std::fflush(stderr);
    if (job.failed) job.failed->store(true);
  }
  job.done->store(true);
}

}  // namespace kv
