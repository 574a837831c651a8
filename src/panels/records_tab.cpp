// The winner records: the list, newest first, with voiding and putting back,
// and the tools that export, copy or clear them. The display order is rebuilt
// every frame, so a row's record index never outlives the frame it was drawn in.
#include "panels/records_tab.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/confirm.h"
#include "core/launch.h"
#include "kv_theme/theme.h"
#include "model/pot.h"
#include "platform/platform.h"
#include "stage/paint.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace kv {
namespace {

constexpr float kNameSize = kRecordNameSize;
constexpr float kDetailSize = kRecordDetailSize;
// Separator between the parts of a row's detail text; the status parts further down write the same
// ideographic space inline.
constexpr const char* kIdeographicSpace = "\u3000";

// Turns a theme slot into the packed colour that the draw-list calls take.
ImU32 theme_u32(std::size_t slot) { return straight_colour(theme_colour(slot)); }

void hover_text(const char* text) {
  if (ImGui::IsItemHovered()) tooltip(text);
}

// Keeps the next item on the current line when it still fits, so the tools
// wrap onto a new line in a narrow panel.
void same_line_if_fits(bool first, float item_width) {
  if (first) return;
  const float next_x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (next_x + item_width <= right) ImGui::SameLine();
}

float button_width(const char* label) {
  // Hides any "##" suffix and adds padding on both sides, so the width matches what ImGui::Button
  // sizes itself to.
  return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

void records_tools_ui(App& app) {
  // The scope toggle is drawn before records_panel computes the scope, so a click changes the list
  // in the same frame.
  check_box("看全部名單", &app.ui.records_all_lists);

  same_line_if_fits(false, button_width("匯出 CSV…"));
  if (ImGui::Button("匯出 CSV…")) export_records_csv(app);

  same_line_if_fits(false, button_width("複製名字"));
  if (ImGui::Button("複製名字")) copy_record_winners(app);

  same_line_if_fits(false, button_width("清除"));
  if (ImGui::Button("清除")) ask_clear_records(app);
}

// A row button's press, noted while rows are drawn and applied only after the list is finished,
// because a removal would shift the indexes the loop still reads.
struct ReportedAction {
  std::size_t record = 0;
  RecordAction action = RecordAction::PutBack;
};

// Draws rows [first, end) of `order`, each from an index into `records`; if more than one button
// is clicked, the last one wins in `reported`.
void record_row_ui(int first, int end, const std::vector<std::size_t>& order,
                   const std::vector<DrawRecord>& records, bool all_lists, std::size_t name_chars,
                   std::optional<ReportedAction>& reported) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* bold = ui_font(kNameSize, true);
  ImFont* regular = ui_font(kDetailSize, false);
  for (int row = first; row < end; ++row) {
    const std::size_t index = order[static_cast<std::size_t>(row)];
    const DrawRecord& r = records[index];

    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The Dummy reserves the row's space so the layout and the clipper advance; the painting below
    // goes straight into the draw list over that space.
    ImGui::Dummy(ImVec2(width, kRecordRowHeight));
    const ImVec2 after_row = ImGui::GetCursorScreenPos();
    const float left = top_left.x;
    const float right = top_left.x + width;
    const float top = top_left.y;
    const float bottom = top_left.y + kRecordRowHeight;

    // Inset by one pixel at the top and bottom so neighbouring rows show a gap.
    dl->AddRectFilled(ImVec2(left, top + 1.0f), ImVec2(right, bottom - 1.0f), theme_u32(1), 5.0f);

    const std::string name = truncate_chars(r.winner, name_chars);
    const ImVec2 name_pos(left + 8.0f, top + 4.0f);
    dl->AddText(bold, kNameSize, name_pos, theme_u32(r.voided ? 11 : 10), name.c_str());
    if (r.voided) {
      // The strike-through runs across the measured width of the truncated name, at half its
      // height.
      const ImVec2 size = bold->CalcTextSizeA(kNameSize, FLT_MAX, 0.0f, name.c_str());
      const float mid = name_pos.y + size.y * 0.5f;
      dl->AddLine(ImVec2(name_pos.x, mid), ImVec2(name_pos.x + size.x, mid), theme_u32(11), 1.5f);
    }

    const std::string detail = record_detail_text(r, all_lists);
    const ImVec2 detail_size = regular->CalcTextSizeA(kDetailSize, FLT_MAX, 0.0f, detail.c_str());
    // The detail line is bottom-aligned, 4 px above the row's bottom edge.
    dl->AddText(regular, kDetailSize, ImVec2(left + 8.0f, bottom - 4.0f - detail_size.y),
                theme_u32(11), detail.c_str());

    // Records of earlier rounds are history: nothing to put back or void.
    if (r.in_round) {
      // Scoped by record index, so identical button labels in different rows get distinct IDs.
      ImGui::PushID(static_cast<int>(index));
      // The buttons are smaller than the mobile frame padding allows for: with
      // it the label would sit on the bottom edge. Centre it in the button.
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
      // Buttons are placed from the right edge: "放回" spans right-58 to right-6, and "作廢" spans
      // right-114 to right-62, a 4 px gap between them.
      ImGui::SetCursorScreenPos(ImVec2(right - 58.0f, top + 8.0f));
      if (ImGui::Button("放回", ImVec2(52.0f, 28.0f))) reported = {index, RecordAction::PutBack};
      hover_text("刪掉這筆紀錄，名字放回籤筒");
      // A voided record offers only "放回"; voiding it again is not offered.
      if (!r.voided) {
        ImGui::SetCursorScreenPos(ImVec2(right - 114.0f, top + 8.0f));
        if (ImGui::Button("作廢", ImVec2(52.0f, 28.0f))) reported = {index, RecordAction::Void};
        hover_text("人不在場：名額還回去，這個人本輪不再抽");
      }
      ImGui::PopStyleVar();
      ImGui::PopID();
      // Moves back below the row's Dummy, since the buttons moved the cursor up into the row.
      ImGui::SetCursorScreenPos(after_row);
    }
  }
}

void records_panel(App& app, std::size_t name_chars) {
  records_tools_ui(app);

  const std::vector<std::size_t> in_scope = records_in_scope(app.data, app.ui.records_all_lists);
  // records_in_scope yields ascending indexes, so reversing puts the last stored record first: {0,
  // 2, 5} becomes {5, 2, 0}.
  const std::vector<std::size_t> order(in_scope.rbegin(), in_scope.rend());
  std::size_t voided = 0;
  for (std::size_t i : order) voided += app.data.records[i].voided ? 1 : 0;

  char counts[96];
  // snprintf truncates rather than overflows if the formatted counts exceed the 96-byte buffer.
  std::snprintf(counts, sizeof counts, "共 %zu 筆，作廢 %zu 筆", order.size(), voided);
  ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(theme_u32(7)), "%s", counts);

  std::optional<ReportedAction> reported;
  ImGui::BeginChild("##records", ImVec2(0.0f, 0.0f), false);
  ImGuiListClipper clipper;
  // The item height includes the item spacing, matching what each Dummy row advances. This lets
  // the clipper skip rows outside the view.
  clipper.Begin(static_cast<int>(order.size()), kRecordRowHeight + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step())
    record_row_ui(clipper.DisplayStart, clipper.DisplayEnd, order, app.data.records,
                  app.ui.records_all_lists, name_chars, reported);
  clipper.End();
  ImGui::EndChild();

  // Applied after EndChild, at most once per frame, so every index used while drawing stayed
  // valid.
  if (reported) apply_record_action(app, reported->record, reported->action);
}

}  // namespace

// ---- decisions ----
std::vector<std::size_t> records_in_scope(const SaveData& data, bool all_lists) {
  // Ascending record indexes. Outside all-lists mode, the result is empty when there is no current
  // list.
  std::vector<std::size_t> out;
  const DrawList* list = current_list(data);
  for (std::size_t i = 0; i < data.records.size(); ++i)
    if (all_lists || (list && data.records[i].list_id == list->id)) out.push_back(i);
  return out;
}

void apply_record_action(App& app, std::size_t record_index, RecordAction action) {
  auto& records = app.data.records;
  // An out-of-range index is ignored without saving.
  if (record_index >= records.size()) return;
  if (action == RecordAction::Void) {
    records[record_index].voided = true;
  } else {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(record_index));
  }
  // The press's indexes point into the records: a void or a removal would
  // leave the result overlay showing a stale or shifted winner.
  app.press.records.clear();
  save_now(app);
  refresh_pot(app);
}

std::string records_csv(const std::vector<DrawRecord>& records,
                        const std::vector<std::size_t>& indexes) {
  // The header starts with a UTF-8 byte order mark. Rows end in CRLF, and the status column is a
  // fixed text, so it skips csv_field.
  std::string out = "\xEF\xBB\xBF時間,名單,名次,獎品,中獎,狀態\r\n";
  for (std::size_t i : indexes) {
    const DrawRecord& r = records[i];
    out += csv_field(r.time);
    out += ',';
    out += csv_field(r.list_name);
    out += ',';
    out += csv_field(r.prize_name);
    out += ',';
    out += csv_field(r.prize);
    out += ',';
    out += csv_field(r.winner);
    out += r.voided ? ",作廢" : ",中獎";
    out += "\r\n";
  }
  return out;
}

std::string records_csv_file_name(const LocalTime& today) {
  char buf[64];
  // The year is four digits, and the month and day are zero-padded to two each.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", today.year, today.month, today.day);
  return std::string("中獎紀錄_") + buf + ".csv";
}

// Voided records are skipped. Lines are joined by CRLF with none trailing. A record with a prize
// name becomes three tab-separated cells. Example: voided A, B without a prize, and C with prize
// name P and prize X give "B\r\nP\tX\tC" and a count of 2.
std::pair<std::string, std::size_t> records_copy_text(const std::vector<DrawRecord>& records,
                                                      const std::vector<std::size_t>& indexes) {
  std::string text;
  std::size_t lines = 0;
  for (std::size_t i : indexes) {
    const DrawRecord& r = records[i];
    if (r.voided) continue;
    if (lines > 0) text += "\r\n";
    if (r.prize_name.empty()) {
      text += r.winner;
    } else {
      text += r.prize_name + "\t" + r.prize + "\t" + r.winner;
    }
    ++lines;
  }
  return {text, lines};
}

std::string record_detail_text(const DrawRecord& r, bool all_lists) {
  std::string s = r.time;
  // List names are cut to 7 characters only in all-lists mode. The prize gets 4 characters when
  // the list name shares the line, else 9.
  if (all_lists) s += kIdeographicSpace + truncate_chars(r.list_name, 7);
  if (!r.prize_name.empty())
    s += kIdeographicSpace +
         truncate_chars(trimmed_copy(r.prize_name + " " + r.prize), all_lists ? 4 : 9);
  // "作廢" takes precedence; "前幾輪" appears only for records that are not voided.
  if (r.voided) {
    s += "\u3000作廢";
  } else if (!r.in_round) {
    s += "\u3000前幾輪";
  }
  return s;
}

void export_records_csv(App& app) {
  const std::vector<std::size_t> indexes = records_in_scope(app.data, app.ui.records_all_lists);
  // With nothing in scope, no dialog opens; only a notice is shown.
  if (indexes.empty()) {
    set_notice(app, "還沒有紀錄可以匯出");
    return;
  }
  const std::string text = records_csv(app.data.records, indexes);
  const std::string name = records_csv_file_name(platform().local_time());
  const FileChoice chosen =
      platform().save_file_dialog("匯出 CSV", name, {FileFilter{"CSV（Excel 可開）", {"csv"}}});
  // A dialog that cannot be shown is reported, with copying offered as the way round.
  if (!chosen.ok()) {
    set_notice(app, chosen.error().message + "；可以按「複製名字」，再貼到 Excel 或記事本");
    return;
  }
  // A cancelled dialog, or an empty path, ends the export silently.
  if (!*chosen || (*chosen)->empty()) return;
  const std::string& path = **chosen;
  const Status s = platform().write_file_flushed(path, text);
  if (s.ok()) {
    set_notice(app, "已匯出 " + path);
  } else {
    set_notice(app, "匯出失敗：" + s.error().message + "（檔案正被 Excel 開著？）");
  }
}

void copy_record_winners(App& app) {
  const std::vector<std::size_t> indexes = records_in_scope(app.data, app.ui.records_all_lists);
  const auto [text, lines] = records_copy_text(app.data.records, indexes);
  // The clipboard is set even when every record in scope is voided, and the notice then counts 0.
  ImGui::SetClipboardText(text.c_str());
  set_notice(app, "已複製 " + std::to_string(lines) + " 筆");
}

void ask_clear_records(App& app) {
  const char* message = app.ui.records_all_lists
                            ? "清除全部名單的紀錄？清掉就找不回來，抽過的人也會放回籤筒。"
                            : "清除這份名單的紀錄？清掉就找不回來，抽過的人也會放回籤筒。";
  // Nothing is cleared here; the clear runs only after the user confirms.
  confirm_then_apply(app, message, ConfirmAction::ClearRecords, 0);
}

// ---- the tab ----
void records_tab_ui(App& app) {
  // The mobile layout passes its own name-length limit for rows, and the desktop layout passes its
  // own.
  records_tab_ui(app, mobile_layout() ? kRecordNameCharsMobile : kRecordNameCharsDesktop);
}

void records_tab_ui(App& app, std::size_t name_chars) { records_panel(app, name_chars); }

}  // namespace kv
