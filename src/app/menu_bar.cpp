// The menu of the desktop top bar, laid out from the right edge leftward.
#include "app/menu_bar.h"

#include <imgui.h>

#include "app/panels.h"
#include "audio/engine.h"
#include "core/app.h"
#include "kv_theme/theme.h"
#include "ui/widgets.h"

namespace kv {

namespace {

ImVec4 to_vec4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// Places the next item of `width` so that it ends at `right`; returns the
// right end for the item after it.
float place_from_right(float right, float width) {
  right -= width;
  ImGui::SameLine(right);
  return right - ImGui::GetStyle().ItemSpacing.x;
}

float frame_width(const char* text) {
  return ImGui::CalcTextSize(text, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

}  // namespace

void menu_bar_ui(App& app) {
  float right = ImGui::GetWindowContentRegionMax().x;

  right = place_from_right(right, frame_width("全螢幕 F11"));
  // Only switches on: F11 and Escape leave full screen.
  if (ImGui::Button("全螢幕 F11")) {
    app.ui.fullscreen = true;
    app.window.fullscreen = true;
  }

  right = place_from_right(right, frame_width("顏色"));
  if (ImGui::Button("顏色")) ImGui::OpenPopup("##colours");
  // The menu drops down from its button, right edges aligned: the button sits
  // at the right end of the window.
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y),
                          ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  push_window_outline();
  const bool open = ImGui::BeginPopup("##colours");
  pop_window_outline();
  if (open) {
    bool changed = false;
    theme_menu_items(changed);
    if (changed) apply_theme_to_style();
    ImGui::EndPopup();
  }

  const bool was_muted = app.data.muted;
  const char* label = was_muted ? "已靜音##mute" : "靜音##mute";
  ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  right = place_from_right(right, text.x);
  ImGui::AlignTextToFramePadding();
  if (ImGui::Selectable(label, was_muted, 0, text)) {
    app.data.muted = !was_muted;
    apply_volume(app.audio, app.data.volume, app.data.muted);
    // Voices still playing would come back on unmuting: end them now.
    if (app.data.muted) fade_out_all(app.audio);
    mark_dirty(app);
  }

  if (!was_muted && no_audio_device(app.audio)) {
    const char* warning = "沒有音效裝置";
    right = place_from_right(right, ImGui::CalcTextSize(warning).x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(to_vec4(theme_colour(12)), "%s", warning);
  }
}

}  // namespace kv
