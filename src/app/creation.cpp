// Creating the App in the window: the ImGui context's fonts, theme and sizes,
// then the state.
#include <imgui.h>

#include <new>
#include <string>
#include <utility>

#include "app/frame.h"
#include "app/ui_text.h"
#include "kv_theme/theme.h"
#include "model/data_file.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "stage/glyph_cache.h"
#include "ui/fonts.h"

namespace kv {

void apply_text_sizes(bool mobile) {
  ImGuiStyle& style = ImGui::GetStyle();
  style.ItemSpacing = ImVec2(7, 6);
  // ImGui's widget height is the text size plus twice the vertical padding:
  // 15 + 2 × 5.5 = 26 on the desktop, 15 + 2 × 10.5 = 36 on a phone.
  style.FramePadding = mobile ? ImVec2(10, 10.5f) : ImVec2(9, 5.5f);
  // Popups, tooltips, the confirm box and the import dialog keep their content
  // off their outline; the panels set their own margins and square corners.
  style.WindowPadding = ImVec2(8, 8);
  style.WindowRounding = 6;
  style.FrameRounding = 3;
  style.PopupRounding = 6;
}

namespace {

std::string data_text_for_glyphs(const SaveData& data) {
  std::string out;
  for (const auto& l : data.lists) {
    out += l.name;
    out += l.text;
    for (const auto& p : l.prizes) out += p.name + p.prize;
  }
  for (const auto& r : data.records) out += r.list_name + r.prize_name + r.winner + r.prize;
  return out;
}

// The data a start will most likely begin from, read without touching any
// file (load_start_state may move a bad one aside, later, in its turn): the
// fonts bake its characters while the window opens. A wrong guess only costs
// the time it saved: create_app builds the atlas again.
SaveData likely_start_data(const LaunchOptions& launch, const std::string& data_path) {
  if (launch.shot && !launch.data) return default_save_data();
  FileRead read = platform().read_file(launch.data ? *launch.data : data_path, kMaxDataFileBytes);
  if (read.ok && is_valid_utf8(read.bytes))
    if (std::optional<SaveData> parsed = parse_data_file(read.bytes)) return std::move(*parsed);
  return default_save_data();
}

FontOptions font_options(const CreationContext& ctx) {
  FontOptions fo;
  fo.full_range_now = ctx.full_fonts_now;
  fo.max_texture_size = ctx.max_texture_size;
  fo.pixel_scale = ctx.pixel_scale;
  return fo;
}

}  // namespace

void prepare_app_fonts(const CreationContext& ctx, const LaunchOptions& launch,
                       const std::string& data_path) {
  if (!ctx.load_fonts) return;
  prepare_ui_fonts(
      [launch, data_path] {
        return std::string(kUiText) + data_text_for_glyphs(likely_start_data(launch, data_path));
      },
      font_options(ctx));
}

void note_data_text(App& app) {
  for (std::string_view text : app.ui.glyphs_seen_text.news(app.data)) note_text(text);
}

std::unique_ptr<App> create_app(const CreationContext& ctx, LaunchOptions launch,
                                std::string data_path) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Space must act on the draw, not press whatever button has the focus.
  io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
  // The App's notices and imports bring text the atlas may lack.
  set_text_sink(&note_text);

  StartState start = load_start_state(launch, data_path);
  apply_screenshot_overrides(start.data, launch);

  if (ctx.load_fonts) {
    init_ui_fonts(std::string(kUiText) + data_text_for_glyphs(start.data), font_options(ctx));
  }

  set_stage_pixel_scale(ctx.pixel_scale);

  register_extra_theme();
  set_current_theme(startup_theme_index());
  apply_theme_to_style();
  apply_text_sizes(mobile_layout());
  if (ctx.native_window) apply_title_bar_theme(ctx.native_window);

  auto app = std::make_unique<App>();
  if (ctx.start_audio) start_clip_rendering(app->audio);
  app->launch = std::move(launch);
  app->data = std::move(start.data);
  app->data_path = std::move(data_path);
  app->notice.text = std::move(start.message);
  app->notice.until = 20.0;
  app->save.allowed = start.save_allowed;
  app->save.enabled = !app->launch.shot.has_value();
  app->ui.tab = static_cast<std::size_t>(app->launch.tab);
  app->ui.fullscreen = app->launch.full;
  app->ui.settings_page = app->launch.page;

  apply_volume(app->audio, app->data.volume, app->data.muted);
  refresh_pot(*app);
  // The atlas was built with all of the data's text.
  app->ui.glyphs_seen_text.news(app->data);
  return app;
}

Result<std::unique_ptr<App>> create_app_or_error(const CreationContext& ctx, LaunchOptions launch,
                                                 std::string data_path) {
  try {
    return create_app(ctx, std::move(launch), std::move(data_path));
  } catch (const std::bad_alloc&) {
    return Error{"記憶體不足，字型載入失敗；請關掉其他程式再試一次", 0};
  }
}

}  // namespace kv
