// Panel frames and their placeholder contents.
//
// Sections: helpers; the panel frames; contents (top bar, side panel, stage,
// mobile strip and page). The import dialog is in src/panels.
#include "app/panels.h"

#include <imgui.h>

#include "app/fonts.h"
#include "app/stage_ui.h"
#include "kv_theme/theme.h"
#include "model/pot.h"

namespace kv {

// ---- helpers ----
namespace {

ImU32 colour_u32(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

constexpr ImU32 kStageFill = IM_COL32(72, 6, 14, 255);
constexpr ImU32 kCream = IM_COL32(255, 233, 168, 255);
constexpr ImU32 kGold = IM_COL32(246, 196, 69, 255);

const ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus;

struct Margins {
  float left, right, top, bottom;
};

// One undecorated panel at `pos` of `size`, its content inset by `m`.
template <class Body>
void panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, Margins m, Body&& body) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  if (ImGui::Begin(id, nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar)) {
    ImGui::SetCursorPos(ImVec2(m.left, m.top));
    ImVec2 inner(size.x - m.left - m.right, size.y - m.top - m.bottom);
    ImGui::BeginChild("##inner", inner, false, ImGuiWindowFlags_NoBackground);
    body();
    ImGui::EndChild();
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

const DrawList* list_of(const App& app) { return current_list(app.data); }

std::string current_name(const App& app) {
  const DrawList* l = list_of(app);
  return l ? l->name : std::string();
}

// The edge between a panel and the stage, as the toolkit's separator.
void edge_line(ImVec2 a, ImVec2 b) {
  ImGui::GetForegroundDrawList()->AddLine(a, b, ImGui::GetColorU32(ImGuiCol_Separator));
}

// A text cut to `n` characters, its last one replaced by "…".
std::string truncate_chars(const std::string& text, std::size_t n) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= n) return text;
  if (n == 0) return {};
  return text.substr(0, starts[n - 1]) + "…";
}

}  // namespace

// ---- the panel frames ----
void layout_panels(App& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImVec2 origin = vp->Pos, size = vp->Size;
  if (mobile_layout()) {
    if (app.settings_page) {
      panel("##page", origin, size, colour_u32(theme_colour(0)), {12, 12, 8, 8},
            [&] { mobile_page(app); });
      return;
    }
    float top = 0;
    if (!app.fullscreen) {
      top = ImGui::GetFrameHeight() + 10;
      panel("##strip", origin, ImVec2(size.x, top), colour_u32(theme_colour(1)), {8, 8, 5, 5},
            [&] { stage_strip_panel(app); });
    }
    panel("##stage", ImVec2(origin.x, origin.y + top), ImVec2(size.x, size.y - top), kStageFill,
          {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
    return;
  }
  if (app.fullscreen) {
    panel("##stage", origin, size, kStageFill, {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
    return;
  }
  float top = std::max(20.0f, ImGui::GetFrameHeight() + 14);
  constexpr float kSideWidth = 372;
  panel("##top", origin, ImVec2(size.x, top), colour_u32(theme_colour(1)), {12, 12, 7, 7},
        [&] { top_panel(app); });
  ImVec2 side_pos(origin.x + size.x - kSideWidth, origin.y + top);
  panel("##side", side_pos, ImVec2(kSideWidth, size.y - top), colour_u32(theme_colour(0)),
        {12, 12, 0, 0}, [&] { side_panel_ui(app); });
  panel("##stage", ImVec2(origin.x, origin.y + top), ImVec2(size.x - kSideWidth, size.y - top),
        kStageFill, {0, 0, 0, 0}, [&] { stage_panel(app, app.dt); });
  edge_line(ImVec2(origin.x, origin.y + top - 1), ImVec2(origin.x + size.x, origin.y + top - 1));
  edge_line(side_pos, ImVec2(side_pos.x, origin.y + size.y));
}

// ---- contents ----
void top_panel(App& app) {
  bool idle = std::holds_alternative<Idle>(app.phase);
  ImGui::BeginDisabled(!idle);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("名單");
  ImGui::SameLine();
  std::string name = truncate_chars(current_name(app), 12);
  note_text(name);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(name.c_str());
  ImGui::EndDisabled();
}

void side_panel_ui(App& app) {
  static const char* const kTabs[] = {"名單", "規則與獎項", "紀錄", "設定"};
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::PushFont(ui_font(16));
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine();
    bool selected = app.tab == i || (i == 3 && app.tab > 3);
    ImGui::PushID(static_cast<int>(i));
    ImVec2 text = ImGui::CalcTextSize(kTabs[i]);
    if (ImGui::Selectable(kTabs[i], selected, 0, ImVec2(text.x, 0))) app.tab = i;
    ImGui::PopID();
  }
  ImGui::PopFont();
  ImGui::Separator();
  // The tab bodies come here.
}

void stage_panel(App& app, float dt) {
  ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
  step_particles(app.celebration, dt, p, ImVec2(p.x + s.x, p.y + s.y));
  stage_ui(app, ViewRect{p.x, p.y, p.x + s.x, p.y + s.y});
}

void stage_strip_panel(App& app) {
  bool idle = std::holds_alternative<Idle>(app.phase);
  ImGui::BeginDisabled(!idle);
  ImGui::AlignTextToFramePadding();
  std::string name = truncate_chars(current_name(app), 9);
  ImGui::TextUnformatted(name.c_str());
  ImGui::EndDisabled();
  float w = ImGui::CalcTextSize("設定").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SameLine(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - w -
                  ImGui::GetStyle().ItemSpacing.x);
  ImGui::BeginDisabled(!idle);
  ImGui::PushStyleColor(ImGuiCol_Text, kCream);
  if (ImGui::Button("設定")) app.settings_page = true;
  ImGui::PopStyleColor();
  ImGui::EndDisabled();
}

void mobile_page(App& app) {
  // The settings tabs come here.
  if (ImGui::Button("返回")) app.settings_page = false;
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(current_name(app).c_str());
}

}  // namespace kv
