// The current theme on the GUI: ImGui's style colours, the native title bar,
// and the colour menu's entries.
#include <imgui.h>

#include "kv_theme/theme.h"
#include "platform/platform.h"

namespace kv {

namespace {

ImVec4 to_vec(Rgba c) { return ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f); }

// The native window given to apply_title_bar_theme, kept so later calls without a handle still
// recolour it; it stays null until one is given.
void* g_title_bar_window = nullptr;

// Packs the colour as 0xRRGGBB for the platform call, dropping alpha; r 0x1A, g 0x1A, b 0x20 gives
// 0x1A1A20.
std::uint32_t rgb(Rgba c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

}  // namespace

void apply_theme_to_style() {
  const Theme& t = current_theme();
  ImGuiStyle& style = ImGui::GetStyle();
  // Starting from ImGui's dark or light preset means every colour not set below keeps that
  // preset's value.
  if (t.dark)
    ImGui::StyleColorsDark(&style);
  else
    ImGui::StyleColorsLight(&style);
  auto c = [&](std::size_t slot) { return to_vec(t.colours[slot]); };
  ImVec4* col = style.Colors;

  col[ImGuiCol_Text] = c(10);
  col[ImGuiCol_TextDisabled] = c(11);
  col[ImGuiCol_Border] = c(5);
  col[ImGuiCol_Separator] = c(5);
  col[ImGuiCol_SeparatorHovered] = c(6);
  col[ImGuiCol_SeparatorActive] = c(7);
  col[ImGuiCol_Button] = c(2);
  col[ImGuiCol_ButtonHovered] = c(3);
  col[ImGuiCol_ButtonActive] = c(8);
  // ImGui has one frame colour for text fields and check boxes alike: text
  // fields are the recessed kind.
  col[ImGuiCol_FrameBg] = c(4);
  col[ImGuiCol_FrameBgHovered] = c(3);
  col[ImGuiCol_FrameBgActive] = c(8);
  col[ImGuiCol_CheckMark] = c(7);
  col[ImGuiCol_SliderGrab] = c(6);
  col[ImGuiCol_SliderGrabActive] = c(7);
  col[ImGuiCol_Header] = c(8);
  col[ImGuiCol_HeaderHovered] = c(3);
  col[ImGuiCol_HeaderActive] = c(8);
  col[ImGuiCol_TextSelectedBg] = c(8);
  col[ImGuiCol_NavHighlight] = c(7);
  col[ImGuiCol_TableRowBgAlt] = c(1);
  col[ImGuiCol_ScrollbarBg] = c(4);
  col[ImGuiCol_WindowBg] = c(1);
  // Transparent, so child regions show their parent's background.
  col[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  col[ImGuiCol_MenuBarBg] = c(1);
  col[ImGuiCol_PopupBg] = c(2);
  col[ImGuiCol_TitleBg] = c(2);
  col[ImGuiCol_TitleBgActive] = c(3);
  col[ImGuiCol_TitleBgCollapsed] = c(2);
  col[ImGuiCol_Tab] = c(2);
  col[ImGuiCol_TabHovered] = c(3);
  col[ImGuiCol_TabActive] = c(8);
  // Modal boxes darken what lies under them, in every theme.
  col[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 100 / 255.f);
  // The festive theme is matched by address, and this override must come after the general
  // assignment above or be overwritten by it.
  if (&t == &festive_theme())
    col[ImGuiCol_ButtonActive] = ImVec4(160 / 255.f, 96 / 255.f, 24 / 255.f, 1);

  style.WindowBorderSize = 1.5f;
  style.FrameBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;

  // Null uses the remembered window, so the title bar follows every style change.
  apply_title_bar_theme(nullptr);
}

void apply_title_bar_theme(void* native_window) {
  if (native_window) g_title_bar_window = native_window;
  if (!g_title_bar_window) return;
  const Theme& t = current_theme();
  platform().set_title_bar_colors(g_title_bar_window, t.dark, rgb(t.colours[1]),
                                  rgb(t.colours[10]));
}

void theme_menu_items(bool& changed) {
  for (const auto& [index, theme] : theme_choices()) {
    // Compared with the clamped index, the same one current_theme uses, so exactly one entry is
    // marked even if the stored index is larger.
    bool is_current = index == std::min(current_theme_index(), last_theme_index());
    std::string label = (is_current ? "● " : "　 ") + theme->name;
    // ImGui hides the "##" part but includes it in the widget id, keeping entries distinct even
    // when two themes share a name.
    label += "##theme" + std::to_string(index);
    if (ImGui::Selectable(label.c_str(), false)) {
      // Picking the current theme only closes the menu; it neither saves nor sets changed.
      if (!is_current) {
        set_current_theme(index);
        write_theme_choice(current_theme_index());
        changed = true;
      }
      ImGui::CloseCurrentPopup();
    }
  }
}

}  // namespace kv
