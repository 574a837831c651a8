// The settings tab: volume, spin time, big text, the win-sound previews and
// the fixed texts (key help, fairness, where the data lives, the maker).
#include "panels/settings_tab.h"

#include <imgui.h>

#include <cmath>

#include "audio/engine.h"
#include "core/app.h"
#include "core/launch.h"
#include "kv_theme/theme.h"
#include "stage/paint.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

// KV_MAKER_SITE, the maker's bare domain name for the last line, comes from the
// build (the CMake setting of the same name).

namespace kv {
namespace {

constexpr float kSmallText = 12.5f;

void coloured_text(std::size_t slot, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, straight_colour(theme_colour(slot)));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void small_note(const std::string& text) {
  note_text(text);
  ImGui::PushFont(ui_font(kSmallText));
  ImGui::PushStyleColor(ImGuiCol_Text, straight_colour(theme_colour(11)));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void sound_preview_buttons(AudioEngine& audio) {
  if (ImGui::Button("試聽：中選")) {
    fade_out_all(audio);
    play_sound(audio, SoundKind::Win, 0.9f);
  }
  ImGui::SameLine();
  if (ImGui::Button("試聽：大獎")) {
    fade_out_all(audio);
    play_sound(audio, SoundKind::Jackpot, 0.9f);
  }
}

}  // namespace

bool volume_slider(float& volume) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("音量");
  ImGui::SameLine();
  // Shown as a whole percentage; a stored 0.7049 stays as it is until moved.
  int v = static_cast<int>(std::lround(volume * 100.0f));
  push_slider_colours();
  const bool moved = ImGui::SliderInt("##volume", &v, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
  pop_slider_colours();
  if (!moved) return false;
  if (v < 0) v = 0;
  if (v > 100) v = 100;
  volume = static_cast<float>(v) / 100.0f;
  return true;
}

bool spin_seconds_slider(float& spin_seconds) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("轉動秒數");
  ImGui::SameLine();
  float v = spin_seconds;
  push_slider_colours();
  const bool moved =
      ImGui::SliderFloat("##spin", &v, 2.0f, 20.0f, "%.1f", ImGuiSliderFlags_AlwaysClamp);
  pop_slider_colours();
  if (!moved) return false;
  // Half-second steps; typed values are held to the range as well.
  v = std::round(v * 2.0f) / 2.0f;
  if (!(v >= 2.0f)) v = 2.0f;
  if (v > 20.0f) v = 20.0f;
  spin_seconds = v;
  return true;
}

void settings_tab_ui(App& app) {
  SaveData& d = app.data;
  const float volume = d.volume, spin = d.spin_seconds;
  const bool muted = d.muted, big = d.big_text;

  volume_slider(d.volume);
  spin_seconds_slider(d.spin_seconds);
  check_box("字放大（投影、電視用）", &d.big_text);
  if (d.volume != volume || d.spin_seconds != spin || d.muted != muted || d.big_text != big) {
    apply_volume(app.audio, d.volume, d.muted);
    mark_dirty(app);
  }
  sound_preview_buttons(app.audio);
  ImGui::Dummy(ImVec2(0, 14));

  if (!mobile_layout()) {
    coloured_text(7, "快速鍵");
    ImGui::TextUnformatted(
        "空白鍵　開始；轉動中再按一次直接揭曉\nF11　全螢幕（投影時用）\nEsc　收起結果／離開全螢幕");
    ImGui::Dummy(ImVec2(0, 10));
  }
  coloured_text(7, "關於公平");
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      "按下去的那一刻，就用系統的加密亂數決定結果，每張籤機會相同，沒有內定功能。轉盤和彩球只是把結"
      "果演出來。");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 10));

  if (mobile_layout())
    small_note("名單與紀錄只存在這支手機裡");
  else
    small_note("名單與紀錄存在：\n" + app.data_path);
  small_note(KV_MAKER_SITE);
}

}  // namespace kv
