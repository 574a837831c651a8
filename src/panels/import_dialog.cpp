// The import dialog's content.
//
// Sections: helpers; texts and choices; the whole dialog; rows; combo lists;
// the preview.
#include "panels/import_dialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <limits>

#include "kv_theme/theme.h"
#include "stage/paint.h"
#include "ui/widgets.h"

namespace kv {

// ---- helpers ----
namespace {

// The theme slot's colour, passed through straight_colour, in the float RGBA form that
// PushStyleColor takes.
ImVec4 theme_vec4(std::size_t slot) {
  return ImGui::ColorConvertU32ToFloat4(straight_colour(theme_colour(slot)));
}

// Passes both start and end pointers, so the view needs no terminating NUL.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

void label(std::string_view s) {
  ImGui::AlignTextToFramePadding();
  text(s);
}

// `points` of empty space between two rows, on top of the usual spacing.
void space(float points) {
  // ImGui already adds ItemSpacing.y after the previous item, so only the difference is inserted;
  // a gap smaller than the spacing adds nothing.
  ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y)));
}

// Keeps the next widget on this line when `width` still fits, else wraps.
void same_line_if_fits(float width) {
  ImGui::SameLine();
  // SameLine moves the cursor first, so the available width is what remains on this line after the
  // previous item.
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

const char* c_str(const std::string& s) { return s.c_str(); }

// Inner margin of the preview's frame.
constexpr float kPreviewMargin = 8.0f;

}  // namespace

// ---- texts and choices ----
std::string import_column_label(std::size_t column, const std::vector<std::string>& titles) {
  // Column 0 shows as 第 1 欄; a title is appended only when the title row has that many cells.
  std::string out = "第 " + std::to_string(column + 1) + " 欄　";
  if (column < titles.size()) out += truncate_chars(titles[column], kColumnTitleChars);
  return out;
}

std::string import_preview_row_text(std::size_t index, std::string_view entry) {
  return std::to_string(index + 1) + "　" + truncate_chars(entry, kPreviewEntryChars);
}

bool select_import_sheet(ImportPreview& preview, std::size_t index) {
  // Choosing the sheet already shown returns false without refreshing, so its entries are not
  // recomputed.
  if (index >= preview.sheets.size() || index == preview.sheet_index) return false;
  preview.sheet_index = index;
  preview.text = preview.sheets[index].text;
  refresh_import_preview(preview);
  return true;
}

bool import_choices_changed(const ImportOptions& before, const ImportOptions& after) {
  return before.dedupe != after.dedupe || before.shape != after.shape ||
         before.skip_rows != after.skip_rows || before.second_column != after.second_column ||
         (before.shape == TextShape::Table && before.column != after.column);
}

void refresh_import_entries(ImportPreview& preview) {
  const std::size_t skip = preview.options.skip_rows;
  // With skip_rows = 3 the titles come from row 2, the last skipped row. With none skipped, row 0
  // (the first entry itself) serves as the titles.
  preview.column_titles = table_row(preview.text, skip == 0 ? 0 : skip - 1);
  ListExtraction result = parse_list_text(preview.text, preview.options);
  preview.entries = std::move(result.entries);
  preview.duplicates = result.duplicates;
}

// ---- the whole dialog ----
float import_dialog_content_width(float screen_width) {
  // A screen 300 wide gives 260; one 30 wide gives 0 rather than a negative width.
  return std::max(0.0f, std::min(screen_width - 40.0f, 460.0f));
}

float import_preview_height(const ImportDialogFrame& frame) {
  if (!frame.mobile) return 220.0f;
  // On mobile a height of 600 gives 120, 500 gives 80 and 800 gives 220.
  return std::min(std::max(frame.height - 480.0f, 80.0f), 220.0f);
}

namespace {

// The height left for the preview's rows when everything under the current
// row (the preview's heading and frame, the space and the buttons) has to fit
// into the window's height limit.
float desktop_preview_room(const ImportDialogFrame& frame) {
  // Without a limit the room is unbounded, so the std::min in import_dialog_ui keeps
  // import_preview_height.
  if (frame.max_window_height <= 0.0f) return std::numeric_limits<float>::max();
  const ImGuiStyle& s = ImGui::GetStyle();
  const float sy = s.ItemSpacing.y;
  // Each term matches what is drawn after this point: the heading's space(4) and text line, the
  // frame's two margins, the space(6) and the button row, then the window's bottom padding.
  const float below = std::max(4.0f, sy) + ImGui::GetTextLineHeight() + sy  // heading
                      + 2 * kPreviewMargin + sy                             // frame
                      + std::max(6.0f, sy) + ImGui::GetFrameHeight()        // buttons
                      + ImGui::GetCurrentWindow()->WindowPadding.y;
  // GetCursorPosY is measured from the window's top. The result can be zero or negative, and
  // import_preview_frame then raises the height to its own minimum.
  return frame.max_window_height - ImGui::GetCursorPosY() - below;
}

}  // namespace

ImportAction import_dialog_ui(const ImportDialogFrame& frame, ImportPreview& preview) {
  const float width = import_dialog_content_width(frame.width);

  // A long file name wraps rather than widening the window past the screen.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(11));
  text("來源：" + preview.source_name);
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();

  // The choices before this frame's widgets; they are compared at the end to decide whether the
  // entries must be recomputed.
  ImportOptions before = preview.options;
  if (preview.sheets.size() > 1) {
    // Another sheet brings its own guesses and entries, already computed.
    if (import_sheet_combo(preview, frame.combo_width)) before = preview.options;
  } else if (preview.sheets.empty()) {
    // Only text without sheets may be read line by line or split; with sheets the column choice
    // comes next without a shape choice.
    import_split_mode(preview);
  }
  import_column_combo(preview, frame.combo_width);
  // A second column is offered only for a table with more than one column.
  if (preview.column_count > 1 && preview.options.shape == TextShape::Table)
    import_second_column_combo(preview, frame.combo_width);
  import_header_rows(preview, frame.mobile);
  import_dedupe(preview);
  // Recomputing only on a change keeps parsing out of frames where nothing was touched.
  if (import_choices_changed(before, preview.options)) refresh_import_entries(preview);

  if (!frame.mobile) {
    // In a low window the preview gives up height first, so that the buttons
    // below it stay inside the dialog.
    const float height = std::min(import_preview_height(frame), desktop_preview_room(frame));
    // On the desktop the preview sits above the buttons, so its height is what gives way in a low
    // window.
    import_preview_frame(preview.entries, height, width);
  }
  space(6.0f);
  const ImportAction action = import_apply_buttons(preview, frame.can_import);
  // On mobile the preview is drawn after the buttons, which keeps them near the top.
  if (frame.mobile) import_preview_frame(preview.entries, import_preview_height(frame), width);
  return action;
}

// ---- rows ----
bool import_sheet_combo(ImportPreview& preview, float combo_width) {
  const std::size_t before = preview.sheet_index;
  label("工作表");
  ImGui::SameLine();
  // An out-of-range sheet_index shows an empty closed combo.
  const std::string closed =
      preview.sheet_index < preview.sheets.size()
          ? truncate_chars(preview.sheets[preview.sheet_index].name, kSheetNameChars)
          : std::string();
  ImGui::SetNextItemWidth(combo_width);
  const bool open = combo_box("##impsheet", c_str(closed));
  if (open) {
    import_sheet_items(preview);
    ImGui::EndCombo();
  }
  // Compared with the index on entry, because the change itself happens in import_sheet_items
  // inside the open combo.
  return preview.sheet_index != before;
}

void import_split_mode(ImportPreview& preview) {
  TextShape& shape = preview.options.shape;
  if (radio_button("一行一筆", shape == TextShape::Lines)) shape = TextShape::Lines;
  ImGui::SameLine();
  if (radio_button("用逗號、頓號、空白切開", shape == TextShape::Split)) shape = TextShape::Split;
}

namespace {

void column_combo(ImportPreview& preview, float combo_width) {
  const std::string closed = import_column_label(preview.options.column, preview.column_titles);
  ImGui::SetNextItemWidth(combo_width);
  const bool open = combo_box("##impcol", closed.c_str());
  if (open) {
    import_column_items(preview);
    ImGui::EndCombo();
  }
}

}  // namespace

void import_column_combo(ImportPreview& preview, float combo_width) {
  ImportOptions& o = preview.options;
  if (!preview.sheets.empty()) {
    label("要抽的是這一欄：");
    same_line_if_fits(combo_width);
    column_combo(preview, combo_width);
    return;
  }
  // The second test keeps a click on the already chosen Table radio from resetting the column to
  // 0.
  if (radio_button("表格（CSV），取這一欄：", o.shape == TextShape::Table) &&
      o.shape != TextShape::Table) {
    o.shape = TextShape::Table;
    o.column = 0;
  }
  // Lines and Split have no column, so the combo is hidden for them.
  if (o.shape != TextShape::Table) return;
  same_line_if_fits(combo_width);
  column_combo(preview, combo_width);
}

void import_second_column_combo(ImportPreview& preview, float combo_width) {
  const std::optional<std::size_t>& second = preview.options.second_column;
  label("名字後面再接：");
  same_line_if_fits(combo_width);
  const std::string closed =
      second ? import_column_label(*second, preview.column_titles) : std::string("不用");
  ImGui::SetNextItemWidth(combo_width);
  const bool open = combo_box("##impcol2", closed.c_str());
  if (open) {
    import_second_column_items(preview);
    ImGui::EndCombo();
  }
}

void import_header_rows(ImportPreview& preview, bool mobile) {
  std::size_t& skip = preview.options.skip_rows;
  label("最前面");
  ImGui::SameLine();
  if (mobile) {
    // The buttons hold the count to 0..kMaxHeaderRows, the same range the desktop drag uses.
    if (ImGui::Button("－") && skip > 0) --skip;
    ImGui::SameLine();
    label(std::to_string(skip));
    ImGui::SameLine();
    if (ImGui::Button("＋") && skip < kMaxHeaderRows) ++skip;
  } else {
    // Clamped before the int cast, so a larger stored value shows as the limit.
    int value = static_cast<int>(std::min(skip, kMaxHeaderRows));
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("000").x + ImGui::GetStyle().FramePadding.x * 4);
    // AlwaysClamp holds a typed value to the range as well as a dragged one.
    if (ImGui::DragInt("##impskip", &value, 0.25f, 0, static_cast<int>(kMaxHeaderRows), "%d",
                       ImGuiSliderFlags_AlwaysClamp))
      skip = static_cast<std::size_t>(std::clamp(value, 0, static_cast<int>(kMaxHeaderRows)));
  }
  ImGui::SameLine();
  label("列是標題，不要");
}

void import_dedupe(ImportPreview& preview) {
  check_box("重複的只留一筆", &preview.options.dedupe);
  if (preview.duplicates > 0) {
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(12));
    text("有 " + std::to_string(preview.duplicates) + " 筆重複");
    ImGui::PopStyleColor();
  }
}

ImportAction import_apply_buttons(const ImportPreview& preview, bool can_import) {
  ImportAction action = ImportAction::None;
  // Replace and Append are disabled when nothing would be imported or a draw is under way; Cancel
  // is outside the disabled block and stays usable.
  ImGui::BeginDisabled(preview.entries.empty() || !can_import);
  if (ImGui::Button("取代目前名單")) action = ImportAction::Replace;
  ImGui::SameLine();
  if (ImGui::Button("加在後面")) action = ImportAction::Append;
  ImGui::EndDisabled();
  ImGui::SameLine();
  // At most one button is clicked in a frame; if two were, the later check would win.
  if (ImGui::Button("取消")) action = ImportAction::Cancel;
  return action;
}

// ---- combo lists ----
void import_sheet_items(ImportPreview& preview) {
  for (std::size_t i = 0; i < preview.sheets.size(); ++i) {
    // An ID pushed per index keeps the items apart when two sheets share a name.
    ImGui::PushID(static_cast<int>(i));
    const bool chosen = ImGui::Selectable(preview.sheets[i].name.c_str(), i == preview.sheet_index);
    ImGui::PopID();
    // select_import_sheet also refreshes the preview; import_sheet_combo sees the change through
    // sheet_index.
    if (chosen) select_import_sheet(preview, i);
  }
}

void import_column_items(ImportPreview& preview) {
  for (std::size_t i = 0; i < preview.column_count; ++i) {
    ImGui::PushID(static_cast<int>(i));
    const std::string item = import_column_label(i, preview.column_titles);
    if (ImGui::Selectable(item.c_str(), i == preview.options.column)) preview.options.column = i;
    ImGui::PopID();
  }
}

void import_second_column_items(ImportPreview& preview) {
  std::optional<std::size_t>& second = preview.options.second_column;
  // The ##none suffix gives this item an ID of its own, apart from the column labels.
  if (ImGui::Selectable("不用##none", !second.has_value())) second.reset();
  for (std::size_t i = 0; i < preview.column_count; ++i) {
    ImGui::PushID(static_cast<int>(i));
    const std::string item = import_column_label(i, preview.column_titles);
    // Comparing the optional with i is false while it is unset, so no column is marked then.
    if (ImGui::Selectable(item.c_str(), second == i)) second = i;
    ImGui::PopID();
  }
}

// ---- the preview ----
void import_preview_frame(const std::vector<std::string>& entries, float height, float width) {
  space(4.0f);
  text("會匯入 " + std::to_string(entries.size()) + " 筆：");
  constexpr float kMargin = kPreviewMargin;
  const float row = ImGui::GetTextLineHeightWithSpacing();
  const float rows_height = static_cast<float>(entries.size()) * row;
  // As high as the rows, up to `height`; a list that scrolls is at least 64.
  float inner = std::min(rows_height, height);
  // Two rows of 20 under a height of 220 give 40; 100 rows under a height of 30 give 64; no rows
  // still give one row's height.
  if (rows_height > height) inner = std::max(inner, 64.0f);
  inner = std::max(inner, row);
  // The rows get at least 64 points of width inside the margins.
  const float inner_width = std::max(width - 2 * kMargin, 64.0f);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, straight_colour(theme_colour(0)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kMargin, kMargin));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  // The outer child draws the themed ground and the margins; its scrolling is turned off so only
  // the inner child scrolls.
  ImGui::BeginChild("##impframe", ImVec2(inner_width + 2 * kMargin, inner + 2 * kMargin), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  // The styles are popped right after BeginChild, which has already applied them to this child.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  import_preview_scroll(entries, inner, inner_width);
  ImGui::EndChild();
}

void import_preview_scroll(const std::vector<std::string>& entries, float height, float width) {
  // A transparent ground lets the outer frame's colour show through.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::BeginChild("##impscroll", ImVec2(width, height), false);
  ImGui::PopStyleColor();
  // Only the rows in view are built: a list of a hundred thousand names
  // scrolls as smoothly as one of ten.
  ImGuiListClipper clipper;
  clipper.Begin(
      static_cast<int>(std::min<std::size_t>(entries.size(), std::numeric_limits<int>::max())),
      ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    // Each step covers only the range the clipper hands back, so the rows drawn stay close to the
    // number in view.
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
      import_preview_row(static_cast<std::size_t>(i), entries[static_cast<std::size_t>(i)]);
  }
  clipper.End();
  ImGui::EndChild();
}

void import_preview_row(std::size_t index, std::string_view entry) {
  text(import_preview_row_text(index, entry));
}

}  // namespace kv
