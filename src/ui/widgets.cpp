// Sections: colours; check boxes and radio buttons; sliders, combos, windows.
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "core/launch.h"
#include "kv_theme/theme.h"
#include "platform/utf8.h"

namespace kv {

// ---- colours ----
namespace {

constexpr float kTouchIconSize = 20.0f;

// Packs a theme slot's colour into ImGui's 32-bit form; slot 2 fills idle widgets here and slot 6
// outlines windows.
ImU32 theme_u32(std::size_t slot) {
  const Rgba c = theme_colour(slot);
  return IM_COL32(c.r, c.g, c.b, c.a);
}

// Idle widgets: theme colour 2; hovered and pressed keep the style's colours.
void push_idle_fill() { ImGui::PushStyleColor(ImGuiCol_FrameBg, theme_u32(2)); }

}  // namespace

// ---- check boxes and radio buttons ----
namespace {

// The touch icon is 20 points unless the row is shorter: a 36-point phone row gives 20, an
// 18-point row gives 18, so the icon never spills out of its row.
float check_icon_size() { return std::min(kTouchIconSize, ImGui::GetFrameHeight()); }

// ImGui's check box and radio button with the icon at `icon` points, centred
// in a row of the usual height so that it lines up with the buttons beside it.
struct IconRow {
  ImGuiID id = 0;
  ImRect total, icon;
  ImVec2 label_pos;
  bool hovered = false, held = false, pressed = false;
};

// Lays out one row: the whole row (icon, then the inner spacing and label when the label has
// visible text) is the clickable item, and the icon is centred vertically, e.g. row 36 and icon 20
// put its top 8 points down. False when the window skips items or the row is clipped; the caller
// then draws nothing and reports no press.
bool icon_row(const char* label, float icon, IconRow& r) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  r.id = window->GetID(label);
  const ImVec2 label_size = ImGui::CalcTextSize(label, nullptr, true);
  const float row = ImGui::GetFrameHeight();
  const ImVec2 pos = window->DC.CursorPos;
  const float label_w = label_size.x > 0.0f ? style.ItemInnerSpacing.x + label_size.x : 0.0f;
  r.total = ImRect(pos, ImVec2(pos.x + icon + label_w, pos.y + row));
  const float top = pos.y + std::floor((row - icon) / 2.0f);
  r.icon = ImRect(ImVec2(pos.x, top), ImVec2(pos.x + icon, top + icon));
  r.label_pos = ImVec2(r.icon.Max.x + style.ItemInnerSpacing.x, pos.y + style.FramePadding.y);
  // ItemSize comes before ItemAdd so that the cursor advances past the row even when it is
  // clipped.
  ImGui::ItemSize(r.total, style.FramePadding.y);
  if (!ImGui::ItemAdd(r.total, r.id)) return false;
  r.pressed = ImGui::ButtonBehavior(r.total, r.id, &r.hovered, &r.held);
  return true;
}

// The pressed colour shows only while the pointer is held and still over the row; dragging off it
// falls back to the plain fill.
ImU32 icon_fill(const IconRow& r) {
  return ImGui::GetColorU32((r.held && r.hovered) ? ImGuiCol_FrameBgActive
                            : r.hovered           ? ImGuiCol_FrameBgHovered
                                                  : ImGuiCol_FrameBg);
}

bool touch_check_box(const char* label, bool* value) {
  IconRow r;
  if (!icon_row(label, check_icon_size(), r)) return false;
  // The value flips before drawing, so the mark already shows the new state in this frame;
  // MarkItemEdited lets IsItemEdited see the change.
  if (r.pressed) {
    *value = !*value;
    ImGui::MarkItemEdited(r.id);
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = r.icon.GetWidth();
  ImGui::RenderNavHighlight(r.total, r.id);
  ImGui::RenderFrame(r.icon.Min, r.icon.Max, icon_fill(r), true, style.FrameRounding);
  if (*value) {
    // Inset of the check mark: a 20-point square gives pad 3 and a 14-point mark; tiny icons keep
    // at least 1.
    const float pad = std::max(1.0f, std::floor(size / 6.0f));
    ImGui::RenderCheckMark(ImGui::GetWindowDrawList(),
                           ImVec2(r.icon.Min.x + pad, r.icon.Min.y + pad),
                           ImGui::GetColorU32(ImGuiCol_CheckMark), size - pad * 2.0f);
  }
  ImGui::RenderText(r.label_pos, label);
  return r.pressed;
}

// The caller owns the choice: this only draws `active` and reports the press, and the caller sets
// the new selection.
bool touch_radio_button(const char* label, bool active) {
  IconRow r;
  if (!icon_row(label, check_icon_size(), r)) return false;
  if (r.pressed) ImGui::MarkItemEdited(r.id);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = r.icon.GetWidth();
  ImVec2 centre = r.icon.GetCenter();
  // The centre is rounded to whole pixels; with a 20-point icon the radius is 9.5 and the inner
  // dot 6.5.
  centre = ImVec2(IM_ROUND(centre.x), IM_ROUND(centre.y));
  const float radius = (size - 1.0f) * 0.5f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::RenderNavHighlight(r.total, r.id);
  dl->AddCircleFilled(centre, radius, icon_fill(r), 16);
  if (active) {
    const float pad = std::max(1.0f, std::floor(size / 6.0f));
    dl->AddCircleFilled(centre, radius - pad, ImGui::GetColorU32(ImGuiCol_CheckMark), 16);
  }
  // The outline is drawn last, over the fill, and only when the style has frame borders.
  if (style.FrameBorderSize > 0.0f)
    dl->AddCircle(centre, radius, ImGui::GetColorU32(ImGuiCol_Border), 16, style.FrameBorderSize);
  ImGui::RenderText(r.label_pos, label);
  return r.pressed;
}

}  // namespace

// The idle fill is pushed for both layouts and popped once, keeping the style stack balanced
// whichever branch runs.
bool check_box(const char* label, bool* value) {
  push_idle_fill();
  const bool changed =
      mobile_layout() ? touch_check_box(label, value) : ImGui::Checkbox(label, value);
  ImGui::PopStyleColor();
  return changed;
}

bool radio_button(const char* label, bool active) {
  push_idle_fill();
  const bool pressed =
      mobile_layout() ? touch_radio_button(label, active) : ImGui::RadioButton(label, active);
  ImGui::PopStyleColor();
  return pressed;
}

// ---- sliders, combos, windows ----
void push_slider_colours() { push_idle_fill(); }
void pop_slider_colours() { ImGui::PopStyleColor(); }

bool combo_box(const char* label, const char* preview) {
  // ImGui outlines the closed combo and its popup window with one colour, read
  // as each is drawn: the face is drawn without an outline and outlined here
  // afterwards, so that the popup can take the window outline colour.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Position and size are taken before BeginCombo moves the cursor, so the outline drawn
  // afterwards lands on the combo's face.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size(ImGui::CalcItemWidth(), ImGui::GetFrameHeight());
  const bool visible = ImGui::IsRectVisible(size);
  push_window_outline();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  const bool open = ImGui::BeginCombo(label, preview);
  ImGui::PopStyleVar();
  pop_window_outline();
  const ImGuiStyle& style = ImGui::GetStyle();
  // By now the outline colour is popped, so the face gets the widgets' ordinary border colour
  // while the popup got the window one.
  if (visible && style.FrameBorderSize > 0.0f)
    dl->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(ImGuiCol_Border),
                style.FrameRounding, 0, style.FrameBorderSize);
  return open;
}

void push_window_outline() { ImGui::PushStyleColor(ImGuiCol_Border, theme_u32(6)); }
void pop_window_outline() { ImGui::PopStyleColor(); }

void tooltip(const char* text) {
  // The colour must be on the stack while SetTooltip opens the tooltip window, since that is when
  // its outline colour is taken.
  push_window_outline();
  ImGui::SetTooltip("%s", text);
  pop_window_outline();
}

void forget_text_edit(ImGuiID field_id) {
  ImGuiContext& g = *GImGui;
  // Only the stored state of this field is dropped, and only while the field is not being edited,
  // so an edit in progress keeps its cursor and history.
  if (g.InputTextState.ID == field_id && g.ActiveId != field_id) g.InputTextState.ID = 0;
}

int cap_text_chars(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  const std::size_t max = *static_cast<const std::size_t*>(data->UserData);
  // cut_to_chars gives the prefix of at most `max` characters, and its byte length is where
  // deletion starts: with max 3, "王小明甲" (12 bytes) keeps 9 bytes and deletes 3.
  const auto keep = static_cast<int>(
      cut_to_chars(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)), max)
          .size());
  if (keep < data->BufTextLen) data->DeleteChars(keep, data->BufTextLen - keep);
  return 0;
}

}  // namespace kv
