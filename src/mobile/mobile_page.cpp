// The mobile settings page.
//
// Sections: what the page's files share; small helpers; the field button;
// the list tab; the rank tab; the settings tab; the page. The box that edits
// one field is in field_editor.cpp.
#include "mobile/mobile_page.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <misc/cpp/imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "audio/engine.h"
#include "core/app.h"
#include "core/confirm.h"
#include "core/import.h"
#include "core/launch.h"
#include "kv_theme/theme.h"
#include "mobile/field_editor.h"
#include "mobile/page_parts.h"
#include "model/entries.h"
#include "model/pot.h"
#include "model/press.h"
#include "panels/list_tab.h"
#include "panels/records_tab.h"
#include "panels/rules_tab.h"
#include "panels/settings_tab.h"
#include "platform/platform.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace kv {

// ---- what the page's files share ----
namespace mobile {

ImU32 cream() { return straight_colour(255, 233, 168); }

// Colour push and pop share one condition, so the style stack stays balanced. With `row_height`
// the text is lowered to sit level with buttons on the same row.
void label(const std::string& text, std::optional<ImU32> colour, bool row_height) {
  note_text(text);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  if (row_height) ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text.c_str());
  if (colour) ImGui::PopStyleColor();
}

// Null when `current` is past the end, e.g. current 3 with three lists. mobile_list_manager
// dereferences it unchecked and relies on list_tab having checked first.
DrawList* current(App& app) {
  if (app.data.current >= app.data.lists.size()) return nullptr;
  return &app.data.lists[static_cast<std::size_t>(app.data.current)];
}

void mark_change(App& app) {
  refresh_pot(app);
  mark_dirty(app);
}

std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t lo,
                                          std::uint32_t hi) {
  text = trimmed_view(text);
  std::uint64_t v = 0;
  // Twelve characters at most means at most 999,999,999,999, which fits the 64-bit value before
  // the range check. Text that is empty after trimming is rejected.
  if (text.empty() || text.size() > 12) return std::nullopt;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reads no sign into an unsigned value, so "-5" and "+5" fail. The end must be
  // reached, so "12ab" fails rather than reading 12. With lo 1 and hi 100, " 42 " gives 42 and "0"
  // gives nothing.
  if (err != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace mobile

using namespace mobile;  // the page's shared helpers (page_parts.h)

// ---- small helpers ----
namespace {

// Point size of the hint under the fullscreen button.
constexpr float kSmallText = 12.5f;
// Most entries the list preview draws; the rest are summed up in one line.
constexpr std::size_t kPreviewRows = 200;

ImU32 field_fill() { return straight_colour(34, 4, 8); }
ImU32 field_text() { return straight_colour(255, 241, 214); }
ImU32 theme_u32(std::size_t slot) { return straight_colour(theme_colour(slot)); }

// A button; same-line placement is the caller's.
bool button(const char* text, std::optional<ImU32> colour = std::nullopt) {
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  bool tapped = ImGui::Button(text);
  if (colour) ImGui::PopStyleColor();
  return tapped;
}

// Continues a wrapping row: the next item goes on this line when it fits.
void wrap_next(float next_width) {
  // Measures from the last item's right edge. Suppose it ends at x 300, spacing is 8 and
  // `next_width` is 90, giving 398. Against a content edge at 380 no SameLine is issued, and
  // ImGui's default puts the next item on a new line.
  float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_width;
  if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
}
float button_width(const char* text) {
  // The width ImGui::Button gives itself by default: the label plus frame padding on both sides.
  return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2;
}

// A filled, rounded frame around `body`, `width` wide, content inset by `margin`.
template <class Body>
ImRect framed(ImU32 fill, float rounding, float margin, float width, Body&& body) {
  // The body is drawn into channel 1 first, because its height is known only after EndGroup. The
  // fill then goes into channel 0, so it merges beneath the body although it was drawn later.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 start = ImGui::GetCursorScreenPos();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(width - 2 * margin);
  body(width - 2 * margin);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // EndGroup makes the group the last item, so its bottom edge plus the margin gives the frame's
  // lower edge.
  float bottom = ImGui::GetItemRectMax().y + margin;
  ImRect r(start, ImVec2(start.x + width, bottom));
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(r.Min, r.Max, fill, rounding);
  dl->ChannelsMerge();
  // The cursor returns to the start and a Dummy the frame's size is placed. Layout then advances
  // past the whole frame, bottom margin included.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(r.GetSize());
  return r;
}

}  // namespace

// ---- the field button ----
bool themed_button(const std::string& value, const std::string& placeholder, float min_width) {
  // The shown text is the label before "##field" and also part of the id. Two buttons showing the
  // same text in one scope would share an id, hence the PushID around each call.
  const bool empty = value.empty();
  const std::string& shown = empty ? placeholder : value;
  note_text(shown);
  ImGui::PushStyleColor(ImGuiCol_Text, empty ? theme_u32(11) : field_text());
  ImGui::PushStyleColor(ImGuiCol_Button, field_fill());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  // Grows past `min_width` to fit the shown text, and the height is at least 36 points.
  float w = std::max(min_width,
                     ImGui::CalcTextSize(shown.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
  float h = std::max(36.0f, ImGui::GetFrameHeight());
  bool tapped = ImGui::Button((shown + "##field").c_str(), ImVec2(w, h));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  return tapped;
}

namespace {

// ---- the list tab ----
std::string number_text(std::uint64_t n) { return std::to_string(n); }

void add_list(App& app, DrawList list) {
  app.data.lists.push_back(std::move(list));
  // After push_back the new list is the last one, so size() - 1 makes it current.
  app.data.current = app.data.lists.size() - 1;
  mark_change(app);
}

void mobile_list_manager(App& app) {
  DrawList& list = *current(app);
  if (button("改名")) request_mobile_field_edit(app, MobileField::ListName);
  wrap_next(button_width("新名單"));
  if (button("新名單")) {
    std::uint32_t id = next_list_id(app.data);
    DrawList fresh;
    // A list in Machine mode gets a new number list. Any other mode gets a list with only an id
    // and the name set.
    if (list.mode == ListMode::Machine) {
      fresh = new_number_list(id, "新名單");
    } else {
      fresh.id = id;
      fresh.name = "新名單";
    }
    add_list(app, std::move(fresh));
    // The new list is current now, so the name edit opens on it.
    request_mobile_field_edit(app, MobileField::ListName);
    // `list` refers into the lists vector, which push_back may have reallocated. Returning at once
    // keeps the rest of this function from touching it this frame.
    return;
  }
  wrap_next(button_width("複製一份"));
  if (button("複製一份")) {
    DrawList copy = clone_draw_list(list);
    copy.id = next_list_id(app.data);
    copy.name = list.name + " 複本";
    add_list(app, std::move(copy));
    return;
  }
  wrap_next(button_width("刪除"));
  // With one list left the delete button is disabled, so at least one list remains.
  ImGui::BeginDisabled(app.data.lists.size() < 2);
  if (button("刪除"))
    confirm_then_apply(app, "刪除名單「" + list.name + "」？（紀錄會留著）",
                       ConfirmAction::DeleteList, 0);
  ImGui::EndDisabled();
  wrap_next(button_width("匯入 Excel／文字檔"));
  if (button("匯入 Excel／文字檔")) {
    // The import dialog has a touch form of its own, so a chosen file goes
    // there just as on the desktop.
    import_list_file(app, "匯入名單");
  }
  wrap_next(button_width("貼上名單"));
  if (button("貼上名單")) paste_from_clipboard(app);
}

void mobile_number_range_bounds(DrawList& list, App& app) {
  label("從");
  ImGui::SameLine();
  // Each bound gets its own id scope, since a range such as 5 to 5 shows equal text on both
  // buttons.
  ImGui::PushID("from");
  if (themed_button(number_text(list.range_from), "", 76))
    request_mobile_field_edit(app, MobileField::RangeFrom);
  ImGui::PopID();
  ImGui::SameLine();
  label("號到");
  ImGui::SameLine();
  ImGui::PushID("to");
  if (themed_button(number_text(list.range_to), "", 76))
    request_mobile_field_edit(app, MobileField::RangeTo);
  ImGui::PopID();
  ImGui::SameLine();
  label("號");
}

void number_section(App& app, DrawList& list) {
  mobile_number_range_bounds(list, app);
  check_box("位數補零（001、002…）", &list.zero_pad);
  label("不要的號碼");
  ImGui::PushID("except");
  if (themed_button(truncate_chars(list.excluded, 20), "例如：4, 13, 50-60",
                    ImGui::GetContentRegionAvail().x))
    request_mobile_field_edit(app, MobileField::Excluded);
  ImGui::PopID();
  // Ordering the bounds measures a reversed range the same way: 10 to 1 gives lo 1 and hi 10.
  std::uint32_t lo = std::min(list.range_from, list.range_to);
  std::uint32_t hi = std::max(list.range_from, list.range_to);
  // `hi - lo` is one less than the count, e.g. 1 to 1000 gives 999. The test is the same as count
  // > kMaxRangeNumbers, but cannot overflow at the top of the uint32 range.
  if (hi - lo >= kMaxRangeNumbers)
    label("一次最多 " + number_text(kMaxRangeNumbers) + " 個號碼，超過的不算", theme_u32(12));
  if (button("轉成名單")) {
    // A blank text has nothing to lose, so the conversion runs without asking.
    if (is_blank(list.text))
      apply_confirmed_action(app, ConfirmAction::UseNumbers, 0);
    else
      confirm_then_apply(app, "用這些號碼取代目前的文字名單？", ConfirmAction::UseNumbers, 0);
  }
}

void mobile_list_preview(float width, const std::vector<Entry>& entries, std::size_t count) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  // At most kPreviewRows lines: 250 entries draw 200 rows, then "…還有 50 筆". Callers must pass a
  // count no larger than `entries`.
  for (std::size_t i = 0; i < std::min(count, kPreviewRows); ++i) {
    const Entry& e = entries[i];
    std::string line = number_text(i + 1) + "　" + truncate_chars(e.name, 16);
    // A weight is shown only from 2 up; weight 1 is the plain case.
    if (e.weight >= 2) line += "　×" + number_text(e.weight);
    label(line, std::nullopt, false);
  }
  ImGui::PopTextWrapPos();
  if (count > kPreviewRows)
    label("…還有 " + number_text(count - kPreviewRows) + " 筆", theme_u32(11), false);
  // The tap this line invites is handled on the whole frame in list_tab.
  if (count == 0) label("名單是空的，點這裡輸入", theme_u32(11), false);
}

void list_tab(App& app) {
  DrawList* list = current(app);
  if (!list) return;
  label("目前名單：" + list->name, cream());
  mobile_list_manager(app);
  list = current(app);  // a new list may have been appended
  ImGui::Dummy(ImVec2(0, 6));

  // The name and the text are left out: nothing here changes them but the
  // conversion to numbers, which marks its own change.
  const DrawList before = clone_list_settings(*list);
  label("抽的是");
  ImGui::SameLine();
  if (radio_button("名單", !list->use_numbers)) list->use_numbers = false;
  ImGui::SameLine();
  if (radio_button("號碼範圍", list->use_numbers)) list->use_numbers = true;
  if (list->use_numbers) number_section(app, *list);
  // number_section may run an action on the app's data, so the pointer is taken again before the
  // comparison.
  list = current(app);
  // Only a real change of the settings rebuilds the pot and marks the data dirty. A frame where
  // nothing changed saves nothing.
  if (!list_settings_equal(before, *list)) mark_change(app);
  ImGui::Dummy(ImVec2(0, 4));

  // These counts come from app.derived, which mark_change refreshes.
  label("共 " + number_text(app.derived.entries.size()) + " 筆，籤筒裡 " +
            number_text(app.derived.pot.size()) + " 筆",
        cream());
  // In number mode the text's editing, shuffling and preview are hidden.
  if (list->use_numbers) return;
  if (button("編輯名單", cream())) request_mobile_field_edit(app, MobileField::Text);
  wrap_next(button_width("打散順序"));
  if (button("打散順序")) {
    shuffle_list_lines(app.data);
    mark_change(app);
  }
  const float width = ImGui::GetContentRegionAvail().x;
  ImRect r = framed(field_fill(), 6, 10, width, [&](float inner) {
    mobile_list_preview(inner, app.derived.entries, app.derived.entries.size());
  });
  // The whole frame takes a tap; its labels take none themselves.
  if (ImGui::IsMouseHoveringRect(r.Min, r.Max) && ImGui::IsWindowHovered() &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !GImGui->HoveredId &&
      (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0)
    request_mobile_field_edit(app, MobileField::Text);
  ImGui::Dummy(ImVec2(0, 20));
}

// ---- the rank tab ----
void mobile_draws_per_press(App& app, DrawList& list) {
  // Taken once, so both buttons step from the frame's starting value.
  const std::uint32_t n = list.per_press;
  label("按一次抽");
  ImGui::SameLine();
  // max(n, 2) - 1 keeps at least 1: n 1 stays 1, n 5 becomes 4.
  if (button("－")) list.per_press = std::max<std::uint32_t>(n, 2) - 1;
  ImGui::SameLine();
  ImGui::PushID("count");
  if (themed_button(number_text(n), "", 50)) request_mobile_field_edit(app, MobileField::PerPress);
  ImGui::PopID();
  ImGui::SameLine();
  // Capped at 50, the same range the data file's reader clamps to.
  if (button("＋")) list.per_press = std::min<std::uint32_t>(n + 1, 50);
  ImGui::SameLine();
  label("位");
}

// Row buttons only record an index here; the list is changed after every row is drawn.
struct Requests {
  std::optional<std::size_t> move_up, remove;
};

void mobile_prize_row(App& app, DrawList& list, std::size_t i, const Prize& p, Requests& req,
                      const std::vector<std::uint32_t>& drawn, float width) {
  ImGui::PushID(static_cast<int>(i));
  // Narrows horizontal spacing to 4, the gap that `buttons` below assumes between the two order
  // buttons.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  const float left = ImGui::GetCursorPosX();
  // Line 1: current rank, name, places, and the order buttons at the right.
  if (radio_button("##cur", list.cursor == i)) list.cursor = i;
  ImGui::SameLine();
  ImGui::PushID("pn");
  if (themed_button(truncate_chars(p.name, 6), rank_title(i + 1), 76))
    request_mobile_field_edit(app, MobileField::RankName, p.id);
  ImGui::PopID();
  ImGui::SameLine();
  ImGui::PushID("pc");
  if (themed_button(number_text(p.places) + " 個", "", 56))
    request_mobile_field_edit(app, MobileField::RankPlaces, p.id);
  ImGui::PopID();
  // Right-aligned within the card's margin; on a phone too narrow for the
  // whole line they go to a line of their own rather than past the card's edge.
  const float buttons = button_width("刪") + 4 + button_width("↑");
  const float right_aligned = left + width - buttons;
  ImGui::SameLine();
  // When the row already reaches past the right-aligned spot, the order buttons move to a line of
  // their own.
  if (ImGui::GetCursorPosX() > right_aligned) ImGui::NewLine();
  // The max keeps the buttons from being drawn over the items to their left.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right_aligned));
  ImGui::BeginDisabled(i == 0);
  if (button("↑")) req.move_up = i;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (button("刪")) req.remove = i;
  // Line 2: the prize and how many were drawn this round.
  ImGui::PushID("pi");
  // Leaves about 78 points for the drawn count beside the prize.
  if (themed_button(truncate_chars(p.prize, 14), "獎品（點這裡輸入）", width - 78))
    request_mobile_field_edit(app, MobileField::Prize, p.id);
  ImGui::PopID();
  ImGui::SameLine();
  // The count is found by row position; a row past the end of `drawn` shows 0.
  label("已抽 " + number_text(i < drawn.size() ? drawn[i] : 0), theme_u32(11));
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void rank_tab(App& app) {
  DrawList* list = current(app);
  if (!list) return;
  // Nothing here edits the name or the text.
  const DrawList before = clone_list_settings(*list);
  // Read before any row is added, so the first-three button shows only for a list that had no
  // ranks when the frame began.
  const bool had_prizes = !list->prizes.empty();
  check_box("抽過的不再抽（抽獎用）", &list->no_repeat);
  check_box("一次抽完這個名次", &list->whole_prize);
  check_box("由最後一名往前抽（第一名壓軸）", &list->last_first);
  mobile_draws_per_press(app, *list);
  ImGui::Dummy(ImVec2(0, 8));
  label("名次與獎品（點圓圈選現在要抽的）", cream());

  // The rows show the ranks as the frame began; a row's buttons may change
  // the list under them.
  const std::vector<Prize> shown = list->prizes;
  const std::vector<std::uint32_t> drawn = drawn_this_round(app.data.records, *list);
  Requests req;
  const float width = ImGui::GetContentRegionAvail().x;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    framed(theme_u32(1), 6, 8, width,
           [&](float inner) { mobile_prize_row(app, *list, i, shown[i], req, drawn, inner); });
  }
  // Checked against the current ranks, since they may differ from `shown`.
  if (req.move_up && *req.move_up < list->prizes.size()) move_prize_up(*list, *req.move_up);
  // Removal goes by the id taken from `shown`. It asks first only when this rank already has
  // winners this round.
  if (req.remove && *req.remove < shown.size()) {
    const std::uint32_t id = shown[*req.remove].id;
    if (*req.remove < drawn.size() && drawn[*req.remove] > 0)
      confirm_then_apply(app, "這個名次已經抽出得獎者，確定刪掉這個名次？（紀錄會留著）",
                         ConfirmAction::RemovePrize, id);
    else
      apply_confirmed_action(app, ConfirmAction::RemovePrize, id);
    // The removal may change the app's data, so the list pointer is taken again.
    list = current(app);
  }

  if (button("＋ 新增名次")) add_prize_row(app.data, *list);
  if (!had_prizes) {
    wrap_next(button_width("帶入第一～三名"));
    if (button("帶入第一～三名")) add_first_three_prizes(app.data, *list);
  }
  // Summed as 64 bits so many large place counts do not overflow.
  const std::uint64_t total = total_places(*list);
  if (total > 0) label("共 " + number_text(total) + " 個名額");
  // With no repeats, 3 entries against 5 places leaves the last 2 places unfilled, and this
  // warning says so.
  if (list->no_repeat && app.derived.entries.size() < total)
    label("名額 " + number_text(total) + " 個，比籤的數量 " +
              number_text(app.derived.entries.size()) + " 還多，後面會抽不滿",
          theme_u32(12));
  // One check after every edit on the tab, so several edits in one frame rebuild and save once.
  if (!list_settings_equal(before, *list)) mark_change(app);
  ImGui::Dummy(ImVec2(0, 10));
  if (button("重新開始一輪"))
    confirm_then_apply(app, "把所有人放回籤筒、獎項名額歸零？\n（中獎紀錄會留著）",
                       ConfirmAction::RestartRound, 0);
  ImGui::Dummy(ImVec2(0, 20));
}

// ---- the settings tab ----
void mobile_fullscreen_row(App& app) {
  if (button("全螢幕")) {
    // Leaves the settings page as fullscreen turns on.
    app.ui.settings_page = false;
    app.ui.fullscreen = true;
  }
}

void settings_tab(App& app) {
  // A copy is compared so volume is applied and the data saved only on a real toggle. mark_dirty
  // alone suffices, since no list changed and the pot needs no rebuild.
  bool muted = app.data.muted;
  check_box("靜音", &muted);
  if (muted != app.data.muted) {
    app.data.muted = muted;
    apply_volume(app.audio, app.data.volume, app.data.muted);
    mark_dirty(app);
  }
  mobile_fullscreen_row(app);
  ImGui::PushFont(ui_font(kSmallText));
  label("全螢幕按返回鍵離開", theme_u32(11));
  ImGui::PopFont();
  settings_tab_ui(app);
  ImGui::Dummy(ImVec2(0, 20));
}

// ---- the page ----
void mobile_back_button(App& app) {
  if (button("返回", cream())) app.ui.settings_page = false;
}

void mobile_tab_strip(App& app) {
  static const char* const kTabs[] = {"名單", "名次獎品", "紀錄", "設定"};
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, ImGui::GetStyle().ItemSpacing.y));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
  // Four, the count of kTabs.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    ImVec2 text = ImGui::CalcTextSize(kTabs[i]);
    ImVec2 size(text.x + ImGui::GetStyle().FramePadding.x * 2, ImGui::GetFrameHeight());
    if (ImGui::Selectable(kTabs[i], app.ui.tab == i, ImGuiSelectableFlags_None, size))
      app.ui.tab = i;
    ImGui::PopID();
  }
  ImGui::PopStyleVar(2);
  const float w = button_width("返回");
  // Pushes the back button to the content's right edge. When the tabs already reach past that
  // point, it sits right after them.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
  mobile_back_button(app);
}

// The notice on a framed button as wide as the page, wrapped onto as many
// lines as it needs; a tap removes it.
void notice_button(App& app) {
  // Only called while a notice is set (mobile_settings_page checks). A tap resets the optional, so
  // the text is copied first.
  const std::string text = *app.notice.text;
  note_text(text);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const float width = ImGui::GetContentRegionAvail().x;
  // A very narrow window would give zero or negative wrap width; 1 keeps it positive.
  const float wrap = std::max(width - pad.x * 2, 1.0f);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Button, cream());
  // Hovered and active take the same colour, so a tap does not flash the button.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, cream());
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, cream());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  // The button carries no label because Button does not wrap text. The wrapped text is drawn over
  // it afterwards at the padded corner.
  const bool tapped = ImGui::Button("##notice", ImVec2(width, size.y + pad.y * 2));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                                      ImVec2(at.x + pad.x, at.y + pad.y), straight_colour(kDeepRed),
                                      text.c_str(), nullptr, wrap);
  if (tapped) app.notice.text.reset();
}

void mobile_page_body(std::size_t tab, App& app) {
  // Tab 2 never reaches here; any tab other than 0 or 1 draws the settings.
  if (tab == 0 || tab == 1) {
    // The lists must not change under a running draw.
    ImGui::BeginDisabled(draw_running(app.phase));
    if (tab == 0)
      list_tab(app);
    else
      rank_tab(app);
    ImGui::EndDisabled();
    return;
  }
  settings_tab(app);
}

}  // namespace

void mobile_settings_page(App& app) {
  mobile_tab_strip(app);
  ImGui::Separator();
  if (app.notice.text) notice_button(app);
  // The records tab is drawn straight into the page, outside the scrolling child the other tabs
  // use.
  if (app.ui.tab == 2) {
    records_tab_ui(app, kRecordNameCharsMobile);
    return;
  }
  // One child id per tab, so each tab keeps its own scroll position.
  const std::string id = "##mobile_tab" + number_text(app.ui.tab);
  // Size 0, 0 fills the rest of the page.
  ImGui::BeginChild(id.c_str(), ImVec2(0, 0), false);
  mobile_page_body(app.ui.tab, app);
  ImGui::EndChild();
}

}  // namespace kv
