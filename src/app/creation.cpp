// Creating the App in the window: the ImGui context's fonts, theme and sizes,
// then the state.
#include <imgui.h>

#include <new>
#include <string>
#include <utility>

#include "app/frame.h"
#include "app/ui_text.h"
#include "kv_theme/theme.h"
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

}  // namespace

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
    FontOptions fo;
    fo.full_range_now = ctx.full_fonts_now;
    fo.max_texture_size = ctx.max_texture_size;
    fo.pixel_scale = ctx.pixel_scale;
    init_ui_fonts(std::string(kUiText) + data_text_for_glyphs(start.data), fo);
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
