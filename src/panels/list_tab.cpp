// Sections: texts; operations; the rows; the tab.
#include "panels/list_tab.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <misc/cpp/imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/confirm.h"
#include "core/import.h"
#include "kv_theme/theme.h"
#include "model/pot.h"
#include "model/press.h"
#include "panels/number_range.h"
#include "stage/paint.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace kv {

// ---- texts ----
std::string list_count_text(std::size_t entries, std::size_t pot_size, std::size_t weighted) {
  std::string text =
      "共 " + std::to_string(entries) + " 筆，籤筒裡 " + std::to_string(pot_size) + " 筆";
  if (weighted > 0) text += "（" + std::to_string(weighted) + " 筆有加倍）";
  return text;
}

std::string list_count_text(const std::vector<Entry>& entries, std::size_t pot_size) {
  const auto weighted =
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.weight >= 2; });
  return list_count_text(entries.size(), pot_size, static_cast<std::size_t>(weighted));
}

// ---- operations ----
namespace {

// An edit of the current list made visible: the pot first, then the save.
void mark_list_changed(App& app) {
  refresh_pot(app);
  mark_dirty(app);
}

void append_and_select(App& app, DrawList list) {
  app.data.lists.push_back(std::move(list));
  app.data.current = app.data.lists.size() - 1;
}

}  // namespace

void add_new_list(App& app) {
  const std::uint32_t id = next_list_id(app.data);
  const DrawList* current = current_list(app.data);
  DrawList list;
  if (current != nullptr && current->mode == ListMode::Machine) {
    list = new_number_list(id, "新名單");
  } else {
    list.id = id;
    list.name = "新名單";
  }
  append_and_select(app, std::move(list));
  app.ui.rename_buffer = "新名單";
  mark_list_changed(app);
}

void copy_current_list(App& app) {
  const DrawList* current = current_list(app.data);
  if (current == nullptr) return;
  DrawList copy = clone_draw_list(*current);
  copy.id = next_list_id(app.data);
  copy.name = current->name + " 複本";
  append_and_select(app, std::move(copy));
  mark_list_changed(app);
}

void apply_list_rename(App& app, const std::string& text) {
  std::string name = trimmed_copy(text);
  DrawList* list = current_list(app.data);
  if (name.empty() || list == nullptr) return;
  list->name = std::move(name);
  mark_dirty(app);
}

void convert_numbers_to_text(App& app) {
  const DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  if (is_blank(list->text)) {
    apply_confirmed_action(app, ConfirmAction::UseNumbers, 0);
  } else {
    confirm_then_apply(app, "用這些號碼取代目前的文字名單？", ConfirmAction::UseNumbers, 0);
  }
}

void shuffle_current_list(App& app) {
  shuffle_list_lines(app.data);
  mark_list_changed(app);
}

std::vector<FileFilter> list_import_filters() {
  return {FileFilter{"名單", {"xlsx", "xls", "xlsm", "xlsb", "ods", "csv", "txt", "tsv"}},
          FileFilter{"全部檔案", {"*"}}};
}

void import_list_file(App& app, const std::string& title) {
  const FileChoice chosen = platform().open_file_dialog(title, list_import_filters());
  if (!chosen.ok()) {
    set_notice(app, chosen.error().message + "；可以把檔案直接拖進視窗，或複製後按「貼上名單」");
    return;
  }
  if (*chosen) handle_dropped_file(app, **chosen);
}

// ---- the rows ----
namespace {

bool button(const char* label, bool enabled = true) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label);
  ImGui::EndDisabled();
  return clicked;
}

void hover_text(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) tooltip(text);
}

// A name longer than the editor takes was shown cut: left as it was shown,
// it stays whole.
void finish_rename(App& app, const std::string& text) {
  const DrawList* list = current_list(app.data);
  if (list != nullptr && list->name.size() > text.size() &&
      text == cut_to_chars(list->name, kListNameMaxChars))
    return;
  apply_list_rename(app, text);
}

void rename_editor(App& app, std::string text) {
  ImGui::SetNextItemWidth(kRenameFieldWidth);
  std::size_t max = kListNameMaxChars;
  ImGui::InputText("##rename", &text, ImGuiInputTextFlags_CallbackEdit, cap_text_chars, &max);
  note_text(text);
  if (ImGui::IsItemDeactivated()) {
    finish_rename(app, text);
    return;
  }
  // Keep the focus from the first frame on, so typing goes straight in; the
  // field is only ever inactive while it opens, so it opens fresh.
  if (!ImGui::IsItemActive()) {
    forget_text_edit(ImGui::GetItemID());
    ImGui::SetKeyboardFocusHere(-1);
  }
  ImGui::SameLine();
  if (button("確定")) {
    finish_rename(app, text);
    return;
  }
  app.ui.rename_buffer = std::move(text);
}

}  // namespace

void list_manager_ui(App& app) {
  std::optional<std::string> renaming = std::exchange(app.ui.rename_buffer, std::nullopt);
  if (renaming) {
    rename_editor(app, std::move(*renaming));
    return;
  }
  if (button("新名單")) add_new_list(app);
  ImGui::SameLine();
  if (button("改名")) {
    // The editor takes no more than can be typed into it; the name stays whole
    // unless the rename is applied.
    if (const DrawList* list = current_list(app.data))
      app.ui.rename_buffer = cut_to_chars(list->name, kListNameMaxChars);
  }
  ImGui::SameLine();
  if (button("複製")) copy_current_list(app);
  ImGui::SameLine();
  if (button("刪除", app.data.lists.size() >= 2)) {
    if (const DrawList* list = current_list(app.data))
      confirm_then_apply(
          app, "刪除名單「" + truncate_chars(list->name, kListNameMaxChars) + "」？（紀錄會留著）",
          ConfirmAction::DeleteList, 0);
  }
}

void list_import_row(App& app) {
  if (button("匯入 Excel／文字…")) import_list_file(app);
  hover_text("Excel（xlsx、xls）、csv、txt；也可以直接拖進視窗");
  ImGui::SameLine();
  if (button("貼上名單")) paste_from_clipboard(app);
  hover_text("在 Excel 或網頁複製後按這裡");
  ImGui::SameLine();
  const DrawList* list = current_list(app.data);
  const bool text_list = list != nullptr && !list->use_numbers;
  if (button("打散順序", text_list)) shuffle_current_list(app);
  hover_text("只影響轉盤上的排列，不影響機率");
}

void list_source_switch(bool& use_numbers) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("抽的是");
  ImGui::SameLine();
  if (radio_button("名單", !use_numbers)) use_numbers = false;
  ImGui::SameLine();
  if (radio_button("號碼範圍", use_numbers)) use_numbers = true;
}

// ---- the list editor at rest ----
namespace {

// Whether the multi-line editor at `frame` must run this frame: it is being
// edited or has just stopped, a click lands on it, the keyboard's tabbing may
// reach it, or its scroll bar is in use after an edit (which takes the editor
// back). Otherwise it only shows the text, and show_list_text_at_rest does that.
bool editor_needed(ImGuiID id, const ImRect& frame) {
  const ImGuiContext& g = *GImGui;
  if (g.ActiveId == id || g.ActiveIdPreviousFrame == id) return true;
  if (g.NavAnyRequest || g.NavActivateId == id || g.NavActivateInputId == id) return true;
  if (g.InputTextState.ID == id && (g.ActiveId != 0 || g.ActiveIdPreviousFrame != 0)) return true;
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
         ImGui::IsMouseHoveringRect(frame.Min, frame.Max, false);
}

}  // namespace

// The same child window, item and vertices as ImGui's editor at rest, but the
// lines above the window are skipped from `lines`, and ImGui stops by itself
// below it.
bool show_list_text_at_rest(const char* label, const std::string& text, const LineStarts& lines,
                            const ImVec2& size_arg) {
  if (lines.text_size() != text.size() || lines.has_nul()) return false;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return true;
  ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = g.Style;

  // As ImGui::InputTextEx lays out a multi-line editor without a label.
  ImGui::BeginGroup();
  const ImGuiID id = window->GetID(label);
  const ImVec2 frame_size = ImGui::CalcItemSize(size_arg, ImGui::CalcItemWidth(),
                                                g.FontSize * 8.0f + style.FramePadding.y * 2.0f);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect frame_bb(pos, ImVec2(pos.x + frame_size.x, pos.y + frame_size.y));
  const ImVec2 backup_pos = window->DC.CursorPos;
  ImGui::ItemSize(frame_bb, style.FramePadding.y);
  if (!ImGui::ItemAdd(frame_bb, id, &frame_bb, ImGuiItemFlags_Inputable)) {
    ImGui::EndGroup();
    return true;
  }
  ImGuiLastItemData item_data_backup = g.LastItemData;
  window->DC.CursorPos = backup_pos;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_FrameBg]);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, style.FrameRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, style.FrameBorderSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool child_visible =
      ImGui::BeginChildEx(label, id, frame_bb.GetSize(), true, ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (!child_visible) {
    ImGui::EndChild();
    ImGui::EndGroup();
    return true;
  }
  ImGuiWindow* draw_window = g.CurrentWindow;
  draw_window->DC.NavLayersActiveMaskNext |= (1 << draw_window->DC.NavLayerCurrent);
  draw_window->DC.CursorPos.x += style.FramePadding.x;
  draw_window->DC.CursorPos.y += style.FramePadding.y;
  const float inner_width = frame_size.x - draw_window->ScrollbarSizes.x;
  if (ImGui::ItemHoverable(frame_bb, id)) g.MouseCursor = ImGuiMouseCursor_TextInput;

  // ImGui counts the lines up to the end, and one more unless the text ends
  // with LF or CR.
  const bool open_last_line = text.empty() || (text.back() != '\n' && text.back() != '\r');
  const std::size_t line_count = lines.line_feeds() + (open_last_line ? 1 : 0);

  // ImGui's text drawing starts at the top and skips every line above the
  // clip rectangle; starting at a noted line above it skips the rest the same
  // way, so the vertices come out the same.
  const ImVec2 draw_pos = draw_window->DC.CursorPos;
  const ImFont* font = g.Font;
  const float line_height = font->FontSize * (g.FontSize / font->FontSize);
  const float top = IM_FLOOR(draw_pos.y);
  const float clip_top = draw_window->DrawList->GetClipRectMin().y;
  std::size_t first = 0;
  if (line_height > 0.0f && clip_top > top + line_height) {
    const double above = std::floor((static_cast<double>(clip_top) - top) / line_height);
    first = static_cast<std::size_t>(std::max(0.0, above - 1.0));
  }
  auto [noted_line, offset] = lines.noted_at_or_before(first);
  float start_y = top + static_cast<float>(noted_line) * line_height;
  if (start_y != IM_FLOOR(start_y) || !(start_y < clip_top)) {
    // A start that ImGui's own skipping would not reach exactly: from the top.
    offset = 0;
    start_y = top;
  }
  draw_window->DrawList->AddText(font, g.FontSize, ImVec2(draw_pos.x, start_y),
                                 ImGui::GetColorU32(ImGuiCol_Text), text.data() + offset,
                                 text.data() + text.size());

  ImGui::Dummy(
      ImVec2(inner_width, static_cast<float>(line_count) * g.FontSize + style.FramePadding.y));
  const ImGuiItemFlags backup_item_flags = g.CurrentItemFlags;
  g.CurrentItemFlags |= ImGuiItemFlags_Inputable | ImGuiItemFlags_NoTabStop;
  ImGui::EndChild();
  item_data_backup.StatusFlags |= (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_HoveredWindow);
  g.CurrentItemFlags = backup_item_flags;
  ImGui::EndGroup();
  if (g.LastItemData.ID == 0) {
    g.LastItemData.ID = id;
    g.LastItemData.InFlags = item_data_backup.InFlags;
    g.LastItemData.StatusFlags = item_data_backup.StatusFlags;
  }
  return true;
}

namespace {

// The multi-line editor has no hint of its own: the hint is drawn where the
// text goes, into the editor's child window, whose ground would cover
// anything the window around it draws.
void editor_hint(ImGuiID editor_id, const char* hint) {
  const ImGuiWindow* outer = ImGui::GetCurrentWindow();
  for (ImGuiWindow* child : outer->DC.ChildWindows) {
    if (child->ChildId != editor_id || !child->Active) continue;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* draw = child->DrawList;
    draw->PushClipRect(child->InnerClipRect.Min, child->InnerClipRect.Max);
    draw->AddText(ImVec2(child->Pos.x + style.FramePadding.x, child->Pos.y + style.FramePadding.y),
                  ImGui::GetColorU32(ImGuiCol_TextDisabled), hint);
    draw->PopClipRect();
    return;
  }
}

}  // namespace

void list_text_editor(App& app) {
  DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  const float height = ImGui::GetTextLineHeight() * static_cast<float>(kListEditorRows) +
                       ImGui::GetStyle().FramePadding.y * 2;
  const ImVec2 size(ImGui::GetContentRegionAvail().x, height);
  // A list of half a million lines would otherwise be read whole every frame.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 frame_size = ImGui::CalcItemSize(size, ImGui::CalcItemWidth(), height);
  const ImRect frame(at, ImVec2(at.x + frame_size.x, at.y + frame_size.y));
  bool changed = false;
  const ImGuiID id = ImGui::GetID("##list_text");
  if (editor_needed(id, frame) ||
      !show_list_text_at_rest("##list_text", list->text, app.derived.list_lines, size))
    changed = ImGui::InputTextMultiline("##list_text", &list->text, size);
  if (list->text.empty() && !ImGui::IsItemActive()) editor_hint(id, "在這裡輸入選項，一行一個");
  if (changed) {
    note_text(list->text);
    mark_list_changed(app);
  }
}

// ---- the tab ----
void list_tab_ui(App& app) {
  list_manager_ui(app);
  list_import_row(app);

  DrawList* list = current_list(app.data);
  if (list == nullptr) return;
  // The text is left out: only the editor below changes it in place, and it
  // marks its own change.
  const DrawList before = clone_list_settings(*list);
  bool convert_requested = false;

  list_source_switch(list->use_numbers);
  if (list->use_numbers)
    number_range_ui(list->range_from, list->range_to, list->zero_pad, list->excluded,
                    convert_requested);
  if (convert_requested) convert_numbers_to_text(app);

  list = current_list(app.data);
  if (list == nullptr) return;
  if (!list_settings_equal(before, *list)) mark_list_changed(app);

  const std::string count = list_count_text(app.derived.entries.size(), app.derived.pot.size(),
                                            app.derived.weighted_entries);
  ImGui::PushStyleColor(ImGuiCol_Text, straight_colour(theme_colour(7)));
  ImGui::TextUnformatted(count.c_str());
  ImGui::PopStyleColor();

  if (list->use_numbers) return;
  ImGui::PushFont(ui_font(12.5f));
  ImGui::PushStyleColor(ImGuiCol_Text, straight_colour(theme_colour(11)));
  ImGui::TextUnformatted("一行一個。行尾加 *3 就是三倍機會，例如：素燥飯*3");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  const float height = std::max(ImGui::GetContentRegionAvail().y - 12.0f, 1.0f);
  ImGui::BeginChild("##list_scroll", ImVec2(0, height), false);
  list_text_editor(app);
  ImGui::EndChild();
}

}  // namespace kv
