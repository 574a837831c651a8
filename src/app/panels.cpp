// Panel frames and their placeholder contents.
//
// Sections: helpers; the panel frames; contents (top bar, side panel, stage,
// mobile strip and page). The import dialog is in src/panels.
#include "app/panels.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/menu_bar.h"
#include "app/stage_ui.h"
#include "kv_theme/theme.h"
#include "mobile/mobile_page.h"
#include "model/pot.h"
#include "panels/tabs.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/picture.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace kv {

// ---- helpers ----
namespace {

constexpr ImU32 colour_u32(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// The stage panel paints no ground of its own: the runner clears the window
// with the stage's colour (kDeepRed) and the stage's glow covers it all, so a
// fill here would only cost a pass over the whole stage.
constexpr ImU32 kNoFill = 0;

const ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;

struct Margins {
  float left, right, top, bottom;
};

// The panel's side that borders the stage, drawn as the toolkit's separator.
enum class Edge { None, Bottom, Left };

// The edge between a panel and the stage, in the panel's own draw list: under
// every window above the panels (popups, the import dialog, the confirm box).
void edge_line(ImVec2 pos, ImVec2 size, Edge edge) {
  if (edge == Edge::None) return;
  ImVec2 a = pos, b = ImVec2(pos.x, pos.y + size.y);
  if (edge == Edge::Bottom) {
    a = ImVec2(pos.x, pos.y + size.y - 1);
    b = ImVec2(pos.x + size.x, pos.y + size.y - 1);
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  dl->AddLine(a, b, ImGui::GetColorU32(ImGuiCol_Separator));
  dl->PopClipRect();
}

// One undecorated panel at `pos` of `size`, its content inset by `m`.
template <class Body>
void panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, Margins m, Body&& body,
           Edge edge = Edge::None) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The panel's ground is painted here as a flat fill (stage/paint.h), the
  // same rectangle ImGui would paint.
  const bool shown = ImGui::Begin(
      id, nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  // Taken at Begin; the popups and combo lists opened inside keep the style's
  // margins, outline and corners.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (shown && (fill & IM_COL32_A_MASK) != 0) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // An opaque ground is written without blending.
    std::optional<FlatFill> flat;
    std::optional<OpaqueFill> opaque;
    if ((fill & IM_COL32_A_MASK) == IM_COL32_A_MASK) {
      opaque.emplace(dl);
      // Its pixels are all its own: it may be drawn from a picture.
      note_opaque_window(dl, pos, ImVec2(pos.x + size.x, pos.y + size.y));
    } else {
      flat.emplace(dl);
    }
    dl->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), fill);
  }
  if (shown) {
    ImGui::SetCursorPos(ImVec2(m.left, m.top));
    ImVec2 inner(size.x - m.left - m.right, size.y - m.top - m.bottom);
    ImGui::BeginChild("##inner", inner, false, ImGuiWindowFlags_NoBackground);
    body();
    ImGui::EndChild();
    edge_line(pos, size, edge);
  }
  ImGui::End();
}

}  // namespace

// ---- the panel frames ----
void layout_panels(App& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImVec2 origin = vp->Pos, size = vp->Size;
  if (mobile_layout()) {
    if (app.ui.settings_page) {
      panel("##page", origin, size, colour_u32(theme_colour(0)), {12, 12, 8, 8},
            [&] { mobile_page(app); });
      return;
    }
    float top = 0;
    if (!app.ui.fullscreen) {
      top = ImGui::GetFrameHeight() + 10;
      panel("##strip", origin, ImVec2(size.x, top), colour_u32(theme_colour(1)), {8, 8, 5, 5},
            [&] { stage_strip_panel(app); });
    }
    panel("##stage", ImVec2(origin.x, origin.y + top), ImVec2(size.x, size.y - top), kNoFill,
          {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
    return;
  }
  if (app.ui.fullscreen) {
    panel("##stage", origin, size, kNoFill, {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
    return;
  }
  float top = std::max(20.0f, ImGui::GetFrameHeight() + 14);
  constexpr float kSideWidth = 372;
  panel(
      "##top", origin, ImVec2(size.x, top), colour_u32(theme_colour(1)), {12, 12, 7, 7},
      [&] { top_panel(app); }, Edge::Bottom);
  ImVec2 side_pos(origin.x + size.x - kSideWidth, origin.y + top);
  panel(
      "##side", side_pos, ImVec2(kSideWidth, size.y - top), colour_u32(theme_colour(0)),
      {12, 12, 0, 0}, [&] { side_panel_ui(app); }, Edge::Left);
  panel("##stage", ImVec2(origin.x, origin.y + top), ImVec2(size.x - kSideWidth, size.y - top),
        kNoFill, {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
}

// ---- contents ----
namespace {

bool is_idle(const App& app) { return std::holds_alternative<Idle>(app.phase); }

// A thin vertical line between two groups of a row.
void row_separator() {
  ImVec2 p = ImGui::GetCursorScreenPos();
  float h = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y), ImVec2(p.x, p.y + h),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(1, h));
}

// The two mode buttons of a list bar; a change rebuilds the pot and is saved.
void mode_buttons(App& app, const char* wheel_label, const char* machine_label) {
  DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  int mode = static_cast<int>(list->mode);
  if (mode != static_cast<int>(ListMode::Machine)) mode = static_cast<int>(ListMode::Wheel);
  if (radio_button(wheel_label, mode == static_cast<int>(ListMode::Wheel)))
    mode = static_cast<int>(ListMode::Wheel);
  ImGui::SameLine();
  if (radio_button(machine_label, mode == static_cast<int>(ListMode::Machine)))
    mode = static_cast<int>(ListMode::Machine);
  if (mode != static_cast<int>(list->mode)) {
    list->mode = static_cast<ListMode>(mode);
    refresh_pot(app);
    mark_dirty(app);
  }
}

// Puts the chosen list in force (nothing when it is already current).
bool choose_list(App& app, std::size_t chosen) {
  if (chosen == app.data.current || chosen >= app.data.lists.size()) return false;
  app.data.current = chosen;
  refresh_pot(app);
  mark_dirty(app);
  return true;
}

// Right-to-left placement in the current row: the next item of `width` ends
// at `right`, which then moves left past it.
struct RightToLeft {
  float right;
  float spacing;
  void place(float width) {
    right -= width;
    ImGui::SameLine(right);
    right -= spacing;
  }
};

float button_width(const char* text) {
  return ImGui::CalcTextSize(text, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

}  // namespace

void list_picker_items(const SaveData& data, std::size_t& chosen) {
  for (std::size_t i = 0; i < data.lists.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // Whole as typed; a longer name from a hand-edited file is cut where typing stops.
    const std::string name = truncate_chars(data.lists[i].name, kListNameChars);
    note_text(name);
    if (ImGui::Selectable(name.empty() ? " " : name.c_str(), i == data.current)) chosen = i;
    ImGui::PopID();
  }
}

void list_picker_items_narrow(const SaveData& data, std::size_t& chosen) {
  for (std::size_t i = 0; i < data.lists.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    std::string name = truncate_chars(data.lists[i].name, kNarrowItemChars);
    note_text(name);
    if (ImGui::Selectable(name.empty() ? " " : name.c_str(), i == data.current)) chosen = i;
    ImGui::PopID();
  }
}

void list_bar_ui(bool idle, App& app) {
  ImGui::BeginDisabled(!idle);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("名單");
  ImGui::SameLine();
  const DrawList* list = current_list(app.data);
  std::string face = list ? truncate_chars(list->name, kDesktopFaceChars) : std::string();
  note_text(face);
  auto chosen = static_cast<std::size_t>(app.data.current);
  ImGui::SetNextItemWidth(kDesktopComboWidth);
  bool open = combo_box("##list", face.c_str());
  if (open) {
    list_picker_items(app.data, chosen);
    ImGui::EndCombo();
  }
  if (choose_list(app, chosen)) app.ui.rename_buffer.reset();
  ImGui::SameLine();
  row_separator();
  ImGui::SameLine();
  // The choice above may have changed the current list: read it afresh.
  mode_buttons(app, "　轉盤　", "　抽獎機　");
  ImGui::EndDisabled();
}

float narrow_combo_width(bool wide, float available) {
  if (wide) return kNarrowComboMax;
  return std::min(kNarrowComboMax, std::max(kNarrowComboMin, available - 214.0f));
}

std::size_t narrow_face_chars(float combo_width) {
  return static_cast<std::size_t>(std::max(0.0f, std::floor((combo_width - 30.0f) / 16.0f)));
}

void list_bar_ui_narrow(bool idle, App& app, bool wide) {
  ImGui::BeginDisabled(!idle);
  float w = narrow_combo_width(wide, ImGui::GetContentRegionAvail().x);
  const DrawList* list = current_list(app.data);
  std::string face = list ? truncate_chars(list->name, narrow_face_chars(w)) : std::string();
  note_text(face);
  auto chosen = static_cast<std::size_t>(app.data.current);
  ImGui::SetNextItemWidth(w);
  bool open = combo_box("##list", face.c_str());
  if (open) {
    list_picker_items_narrow(app.data, chosen);
    ImGui::EndCombo();
  }
  choose_list(app, chosen);
  ImGui::SameLine();
  mode_buttons(app, "轉盤", "抽獎機");
  ImGui::EndDisabled();
}

void menu_bar_contents(App& app) { menu_bar_ui(app); }

void top_bar_ui(bool idle, App& app) {
  ImGui::BeginGroup();
  list_bar_ui(idle, app);
  ImGui::EndGroup();
  // The menu stays usable during a draw; it fills the row from the right.
  ImGui::SameLine();
  menu_bar_contents(app);
}

void top_panel(App& app) { top_bar_ui(is_idle(app), app); }

void desktop_tab_bar(std::size_t& tab) {
  static const char* const kTabs[] = {"名單", "規則與獎項", "紀錄", "設定"};
  ImGui::PushFont(ui_font(16));
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    ImVec2 text = ImGui::CalcTextSize(kTabs[i]);
    if (ImGui::Selectable(kTabs[i], tab == i, 0, ImVec2(text.x, 0))) tab = i;
    // Framed while selected or hovered: the fill of the selection or of a
    // hovered widget, outlined in the matching colour.
    const bool hovered = ImGui::IsItemHovered();
    if (tab == i || hovered)
      ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                          colour_u32(theme_colour(tab == i ? 7 : 6)));
    ImGui::PopID();
  }
  ImGui::PopFont();
}

void side_panel_ui(App& app) {
  ImGui::Dummy(ImVec2(0, 8));
  desktop_tab_bar(app.ui.tab);
  ImGui::Separator();
  ImGui::BeginChild("##tab_body", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
  tab_contents_ui(app);
  ImGui::EndChild();
}

void stage_panel(App& app, float dt) {
  ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
  step_particles(app.celebration, dt, p, ImVec2(p.x + s.x, p.y + s.y));
  stage_ui(app, ViewRect{p.x, p.y, p.x + s.x, p.y + s.y});
}

void stage_strip_buttons(bool idle, App& app, bool wide, float right) {
  RightToLeft row{right, ImGui::GetStyle().ItemSpacing.x};
  row.place(button_width("設定"));
  ImGui::BeginDisabled(!idle);
  ImGui::PushStyleColor(ImGuiCol_Text, colour_u32(kPaleGold));
  if (ImGui::Button("設定")) app.ui.settings_page = true;
  ImGui::PopStyleColor();
  ImGui::EndDisabled();
  if (wide) {
    row.place(button_width("全螢幕"));
    if (ImGui::Button("全螢幕")) app.ui.fullscreen = true;
  }
}

void stage_strip_ui(bool idle, App& app) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  float right = ImGui::GetWindowContentRegionMax().x;
  bool wide = ImGui::GetContentRegionAvail().x > kWideStrip;
  ImGui::BeginGroup();
  list_bar_ui_narrow(idle, app, wide);
  ImGui::EndGroup();
  ImGui::SameLine();
  stage_strip_buttons(idle, app, wide, right);
  ImGui::PopStyleVar();
}

void stage_strip_panel(App& app) { stage_strip_ui(is_idle(app), app); }

void mobile_page(App& app) { mobile_settings_page(app); }

}  // namespace kv
