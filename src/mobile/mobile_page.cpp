// The mobile settings page.
//
// Sections: small helpers; the field button and the edit box;
// the list tab; the rank tab; the settings tab; the page.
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

// ---- small helpers ----
namespace {

constexpr float kSmallText = 12.5f;
constexpr std::size_t kPreviewRows = 200;
constexpr std::uint32_t kRangeLimit = 9'999'999;
constexpr std::size_t kMaxRankNameChars = 20;
constexpr std::size_t kMaxPrizeChars = 40;
constexpr float kEditWidth = 280.0f;
const ImVec2 kEditButton(130.0f, 40.0f);
constexpr const char* kEditBoxId = "##field_edit";

ImU32 cream() { return straight_colour(255, 233, 168); }
ImU32 field_fill() { return straight_colour(34, 4, 8); }
ImU32 field_text() { return straight_colour(255, 241, 214); }
ImU32 theme_u32(std::size_t slot) { return straight_colour(theme_colour(slot)); }

void label(const std::string& text, std::optional<ImU32> colour = std::nullopt,
           bool row_height = true) {
  note_text(text);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  if (row_height) ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text.c_str());
  if (colour) ImGui::PopStyleColor();
}

// A button; same-line placement is the caller's.
bool button(const char* text, std::optional<ImU32> colour = std::nullopt) {
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  bool tapped = ImGui::Button(text);
  if (colour) ImGui::PopStyleColor();
  return tapped;
}

// Continues a wrapping row: the next item goes on this line when it fits.
void wrap_next(float next_width) {
  float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_width;
  if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
}
float button_width(const char* text) {
  return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2;
}

// A filled, rounded frame around `body`, `width` wide, content inset by `margin`.
template <class Body>
ImRect framed(ImU32 fill, float rounding, float margin, float width, Body&& body) {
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
  float bottom = ImGui::GetItemRectMax().y + margin;
  ImRect r(start, ImVec2(start.x + width, bottom));
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(r.Min, r.Max, fill, rounding);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(r.GetSize());
  return r;
}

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
  if (text.empty() || text.size() > 12) return std::nullopt;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (err != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// ---- the field button and the edit box ----
bool themed_button(const std::string& value, const std::string& placeholder, float min_width) {
  const bool empty = value.empty();
  const std::string& shown = empty ? placeholder : value;
  note_text(shown);
  ImGui::PushStyleColor(ImGuiCol_Text, empty ? theme_u32(11) : field_text());
  ImGui::PushStyleColor(ImGuiCol_Button, field_fill());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  float w = std::max(min_width,
                     ImGui::CalcTextSize(shown.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
  float h = std::max(36.0f, ImGui::GetFrameHeight());
  bool tapped = ImGui::Button((shown + "##field").c_str(), ImVec2(w, h));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  return tapped;
}

std::string mobile_field_key(std::uint32_t list_id, const std::string& word, std::uint32_t n) {
  return std::to_string(list_id) + "|" + word + "|" + std::to_string(n);
}
std::string mobile_field_key(const MobileFieldEdit& edit) {
  return mobile_field_key(edit.list_id, edit.field, edit.prize_id);
}

std::size_t mobile_field_max_chars(const std::string& word) {
  if (word == "name") return kListNameMaxChars;
  if (word == "pn") return kMaxRankNameChars;
  if (word == "pi") return kMaxPrizeChars;
  return 0;
}

namespace {

struct FieldRef {
  std::string word;
  std::uint32_t n = 0;
};

// The word and number of `key` when it names a field of `list`.
std::optional<FieldRef> parse_key(const DrawList& list, const std::string& key) {
  std::size_t a = key.find('|'), b = key.rfind('|');
  if (a == std::string::npos || a == b) return std::nullopt;
  auto id = parse_number(std::string_view(key).substr(0, a), 0, UINT32_MAX);
  auto n = parse_number(std::string_view(key).substr(b + 1), 0, UINT32_MAX);
  if (!id || !n || *id != list.id) return std::nullopt;
  return FieldRef{key.substr(a + 1, b - a - 1), *n};
}

Prize* prize_by_id(DrawList& list, std::uint32_t id) {
  for (auto& p : list.prizes)
    if (p.id == id) return &p;
  return nullptr;
}
const Prize* prize_by_id(const DrawList& list, std::uint32_t id) {
  for (const auto& p : list.prizes)
    if (p.id == id) return &p;
  return nullptr;
}

// The field's current value as the edit box starts with it.
std::optional<std::string> field_text_of(const DrawList& list, const std::string& key) {
  auto f = parse_key(list, key);
  if (!f) return std::nullopt;
  const std::string& w = f->word;
  if (w == "name") return list.name;
  if (w == "from") return std::to_string(list.range_from);
  if (w == "to") return std::to_string(list.range_to);
  if (w == "except") return list.excluded;
  if (w == "text") return list.text;
  if (w == "count") return std::to_string(list.per_press);
  const Prize* p = prize_by_id(list, f->n);
  if (!p) return std::nullopt;
  if (w == "pn") return p->name;
  if (w == "pc") return std::to_string(p->places);
  if (w == "pi") return p->prize;
  return std::nullopt;
}

const char* field_title(const std::string& word) {
  if (word == "name") return "名單名稱";
  if (word == "from") return "從幾號";
  if (word == "to") return "到幾號";
  if (word == "except") return "不要的號碼";
  if (word == "text") return "名單（一行一筆）";
  if (word == "count") return "按一次抽幾位（1～50）";
  if (word == "pn") return "名次名稱";
  if (word == "pc") return "名額（1～9999）";
  return "獎品";
}

std::string field_error(const std::string& word, const std::string& text) {
  if (word == "name")
    return is_blank(text) ? "名稱不能是空的"
                          : "名稱最多 " + std::to_string(kListNameMaxChars) + " 個字";
  if (word == "pn") return "名次名稱最多 " + std::to_string(kMaxRankNameChars) + " 個字";
  if (word == "pi") return "獎品最多 " + std::to_string(kMaxPrizeChars) + " 個字";
  if (word == "from" || word == "to") return "請輸入 0 到 9999999 的號碼";
  if (word == "count") return "請輸入 1 到 50 的數字";
  return "請輸入 1 到 9999 的數字";
}

// A text within the field's limit, or the text already stored (a name made
// longer elsewhere, such as a copy's "… 複本", can still be confirmed as is).
bool fits(const std::string& word, const std::string& text, const std::string& stored) {
  const std::size_t max = mobile_field_max_chars(word);
  return max == 0 || text == stored || char_count(text) <= max;
}

}  // namespace

void request_mobile_field_edit(App& app, const std::string& word, std::uint32_t n) {
  const DrawList* list = current_list(app.data);
  if (!list) return;
  auto text = field_text_of(*list, mobile_field_key(list->id, word, n));
  if (!text) return;
  app.ui.field_edit = MobileFieldEdit{list->id, word, n, app.ui.tab, *text, {}};
}

bool store_mobile_field(DrawList& list, const std::string& key, const std::string& text) {
  auto f = parse_key(list, key);
  if (!f) return false;
  const std::string& w = f->word;
  if (w == "name") {
    std::string name = trimmed_copy(text);
    if (name.empty() || !fits(w, name, list.name)) return false;
    list.name = name;
    return true;
  }
  if (w == "from" || w == "to") {
    auto v = parse_number(text, 0, kRangeLimit);
    if (!v) return false;
    (w == "from" ? list.range_from : list.range_to) = *v;
    return true;
  }
  if (w == "except") return list.excluded = text, true;
  if (w == "text") return list.text = text, true;
  if (w == "count") {
    auto v = parse_number(text, 1, 50);
    if (!v) return false;
    list.per_press = *v;
    return true;
  }
  Prize* p = prize_by_id(list, f->n);
  if (!p) return false;
  if (w == "pn") {
    if (!fits(w, text, p->name)) return false;
    p->name = text;
    return true;
  }
  if (w == "pi") {
    if (!fits(w, text, p->prize)) return false;
    p->prize = text;
    return true;
  }
  if (w == "pc") {
    auto v = parse_number(text, 1, 9999);
    if (!v) return false;
    p->places = *v;
    return true;
  }
  return false;
}

namespace {

// The edit is only good while its list is the current one, its rank (for the
// rank fields) still exists, the page shows the tab it came from and no draw
// runs (the lists must not change under a show).
bool edit_still_applies(const App& app, const MobileFieldEdit& edit) {
  const DrawList* list = current_list(app.data);
  if (!app.ui.settings_page || app.ui.tab != edit.tab || draw_running(app.phase) || !list ||
      list->id != edit.list_id)
    return false;
  // Asked every frame the box is open: nothing of the field's value is read,
  // which for the list's text may be megabytes.
  const bool rank_field = edit.field == "pn" || edit.field == "pc" || edit.field == "pi";
  return !rank_field || prize_by_id(*list, edit.prize_id) != nullptr;
}

enum class EditAnswer { None, Confirmed, Cancelled };

// A refusal under the field, in the notice's colours.
void refusal_line(const std::string& text) {
  note_text(text);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const float wrap = std::max(kEditWidth - pad.x * 2, 1.0f);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  ImGui::Dummy(ImVec2(0.0f, 2.0f));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 box(kEditWidth, size.y + pad.y * 2);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, ImVec2(at.x + box.x, at.y + box.y), cream(),
                      ImGui::GetStyle().FrameRounding);
  draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x + pad.x, at.y + pad.y),
                straight_colour(kDeepRed), text.c_str(), nullptr, wrap);
  ImGui::Dummy(box);
}

EditAnswer field_edit_body(MobileFieldEdit& edit, const std::optional<std::string>& notice) {
  label(field_title(edit.field), cream());
  ImGui::Dummy(ImVec2(kEditWidth, 4.0f));
  // Typing goes straight in: the field takes the keyboard as the box opens,
  // fresh, not with the cursor and undo history of the field edited before.
  if (ImGui::IsWindowAppearing()) {
    forget_text_edit(ImGui::GetID("##mobile_edit"));
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::SetNextItemWidth(kEditWidth);
  bool entered = false;
  if (edit.field == "text") {
    const float h = std::clamp(ImGui::GetMainViewport()->Size.y * 0.4f, 120.0f, 320.0f);
    ImGui::InputTextMultiline("##mobile_edit", &edit.buffer, ImVec2(kEditWidth, h));
  } else {
    std::size_t max_chars = mobile_field_max_chars(edit.field);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (edit.field == "from" || edit.field == "to" || edit.field == "count" || edit.field == "pc")
      flags |= ImGuiInputTextFlags_CharsDecimal;
    if (max_chars > 0) flags |= ImGuiInputTextFlags_CallbackEdit;
    entered = ImGui::InputText("##mobile_edit", &edit.buffer, flags,
                               max_chars > 0 ? cap_text_chars : nullptr, &max_chars);
  }
  // Only what was typed can bring new characters: the text of a long list is
  // not walked again each frame the box is open.
  if (ImGui::IsItemEdited() || ImGui::IsWindowAppearing()) note_text(edit.buffer);
  // The box is there for this field alone: a tap on the dimmed page, or a
  // value refused, gives the keyboard back to it, where it was, once the
  // finger is up (a tap on a button of the box must reach the button).
  if (!ImGui::IsItemActive() && !ImGui::IsAnyItemActive() && !ImGui::IsWindowAppearing() &&
      !ImGui::IsMouseDown(ImGuiMouseButton_Left))
    ImGui::SetKeyboardFocusHere(-1);
  // Why the value was refused, here, since the page's notice lies under the dim.
  if (notice && *notice == edit.refused) refusal_line(*notice);
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  EditAnswer answer = entered ? EditAnswer::Confirmed : EditAnswer::None;
  if (ImGui::Button("確定", kEditButton)) answer = EditAnswer::Confirmed;
  ImGui::SameLine();
  if (ImGui::Button("取消", kEditButton)) answer = EditAnswer::Cancelled;
  return answer;
}

// Stores the typed value; false (with a notice saying why) when it is refused.
bool apply_field_edit(App& app, MobileFieldEdit& edit) {
  DrawList* list = current(app);
  if (!list) return true;
  DrawList before = clone_draw_list(*list);
  if (!store_mobile_field(*list, mobile_field_key(edit), edit.buffer)) {
    edit.refused = field_error(edit.field, edit.buffer);
    set_notice(app, edit.refused);
    return false;
  }
  if (!draw_lists_equal(before, *list)) mark_change(app);
  return true;
}

// Closes the box when its edit was dropped (the back key, leaving the page):
// an open modal box that is no longer drawn would go on blocking the page.
void close_stale_edit_box() {
  if (!ImGui::IsPopupOpen(kEditBoxId)) return;
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 0));
  ImGui::SetNextWindowBgAlpha(0.0f);
  if (ImGui::BeginPopupModal(kEditBoxId, nullptr, ImGuiWindowFlags_NoDecoration)) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  ImGui::PopStyleColor();
}

}  // namespace

void mobile_field_edit_ui(App& app) {
  if (app.ui.field_edit && !edit_still_applies(app, *app.ui.field_edit)) app.ui.field_edit.reset();
  if (!app.ui.field_edit) {
    close_stale_edit_box();
    return;
  }
  // The box is drawn like the confirmation box: centred over a dimmed window
  // that takes no input, so it is in view however far the tab was scrolled.
  if (!ImGui::IsPopupOpen(kEditBoxId)) ImGui::OpenPopup(kEditBoxId);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  // The layout's windows have no padding of their own; the box needs some
  // to keep its title and buttons off its border.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 10.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::BeginPopupModal(kEditBoxId, nullptr, flags)) {
    const EditAnswer answer = field_edit_body(*app.ui.field_edit, app.notice.text);
    const bool closes =
        answer == EditAnswer::Cancelled ||
        (answer == EditAnswer::Confirmed && apply_field_edit(app, *app.ui.field_edit));
    if (closes) {
      app.ui.field_edit.reset();
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

namespace {

// ---- the list tab ----
std::string number_text(std::uint64_t n) { return std::to_string(n); }

void add_list(App& app, DrawList list) {
  app.data.lists.push_back(std::move(list));
  app.data.current = app.data.lists.size() - 1;
  mark_change(app);
}

void mobile_list_manager(App& app) {
  DrawList& list = *current(app);
  if (button("改名")) request_mobile_field_edit(app, "name", 0);
  wrap_next(button_width("新名單"));
  if (button("新名單")) {
    std::uint32_t id = next_list_id(app.data);
    DrawList fresh;
    if (list.mode == ListMode::Machine) {
      fresh = new_number_list(id, "新名單");
    } else {
      fresh.id = id;
      fresh.name = "新名單";
    }
    add_list(app, std::move(fresh));
    request_mobile_field_edit(app, "name", 0);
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
  ImGui::PushID("from");
  if (themed_button(number_text(list.range_from), "", 76))
    request_mobile_field_edit(app, "from", 0);
  ImGui::PopID();
  ImGui::SameLine();
  label("號到");
  ImGui::SameLine();
  ImGui::PushID("to");
  if (themed_button(number_text(list.range_to), "", 76)) request_mobile_field_edit(app, "to", 0);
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
    request_mobile_field_edit(app, "except", 0);
  ImGui::PopID();
  std::uint32_t lo = std::min(list.range_from, list.range_to);
  std::uint32_t hi = std::max(list.range_from, list.range_to);
  if (hi - lo >= kMaxRangeNumbers)
    label("一次最多 " + number_text(kMaxRangeNumbers) + " 個號碼，超過的不算", theme_u32(12));
  if (button("轉成名單")) {
    if (is_blank(list.text))
      apply_confirmed_action(app, ConfirmAction::UseNumbers, 0);
    else
      confirm_then_apply(app, "用這些號碼取代目前的文字名單？", ConfirmAction::UseNumbers, 0);
  }
}

void mobile_list_preview(float width, const std::vector<Entry>& entries, std::size_t count) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  for (std::size_t i = 0; i < std::min(count, kPreviewRows); ++i) {
    const Entry& e = entries[i];
    std::string line = number_text(i + 1) + "　" + truncate_chars(e.name, 16);
    if (e.weight >= 2) line += "　×" + number_text(e.weight);
    label(line, std::nullopt, false);
  }
  ImGui::PopTextWrapPos();
  if (count > kPreviewRows)
    label("…還有 " + number_text(count - kPreviewRows) + " 筆", theme_u32(11), false);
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
  list = current(app);
  if (!list_settings_equal(before, *list)) mark_change(app);
  ImGui::Dummy(ImVec2(0, 4));

  label("共 " + number_text(app.derived.entries.size()) + " 筆，籤筒裡 " +
            number_text(app.derived.pot.size()) + " 筆",
        cream());
  if (list->use_numbers) return;
  if (button("編輯名單", cream())) request_mobile_field_edit(app, "text", 0);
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
    request_mobile_field_edit(app, "text", 0);
  ImGui::Dummy(ImVec2(0, 20));
}

// ---- the rank tab ----
void mobile_draws_per_press(App& app, DrawList& list) {
  const std::uint32_t n = list.per_press;
  label("按一次抽");
  ImGui::SameLine();
  if (button("－")) list.per_press = std::max<std::uint32_t>(n, 2) - 1;
  ImGui::SameLine();
  ImGui::PushID("count");
  if (themed_button(number_text(n), "", 50)) request_mobile_field_edit(app, "count", 0);
  ImGui::PopID();
  ImGui::SameLine();
  if (button("＋")) list.per_press = std::min<std::uint32_t>(n + 1, 50);
  ImGui::SameLine();
  label("位");
}

struct Requests {
  std::optional<std::size_t> move_up, remove;
};

void mobile_prize_row(App& app, DrawList& list, std::size_t i, const Prize& p, Requests& req,
                      const std::vector<std::uint32_t>& drawn, float width) {
  ImGui::PushID(static_cast<int>(i));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  const float left = ImGui::GetCursorPosX();
  // Line 1: current rank, name, places, and the order buttons at the right.
  if (radio_button("##cur", list.cursor == i)) list.cursor = i;
  ImGui::SameLine();
  ImGui::PushID("pn");
  if (themed_button(truncate_chars(p.name, 6), rank_title(i + 1), 76))
    request_mobile_field_edit(app, "pn", p.id);
  ImGui::PopID();
  ImGui::SameLine();
  ImGui::PushID("pc");
  if (themed_button(number_text(p.places) + " 個", "", 56))
    request_mobile_field_edit(app, "pc", p.id);
  ImGui::PopID();
  // Right-aligned within the card's margin; on a phone too narrow for the
  // whole line they go to a line of their own rather than past the card's edge.
  const float buttons = button_width("刪") + 4 + button_width("↑");
  const float right_aligned = left + width - buttons;
  ImGui::SameLine();
  if (ImGui::GetCursorPosX() > right_aligned) ImGui::NewLine();
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right_aligned));
  ImGui::BeginDisabled(i == 0);
  if (button("↑")) req.move_up = i;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (button("刪")) req.remove = i;
  // Line 2: the prize and how many were drawn this round.
  ImGui::PushID("pi");
  if (themed_button(truncate_chars(p.prize, 14), "獎品（點這裡輸入）", width - 78))
    request_mobile_field_edit(app, "pi", p.id);
  ImGui::PopID();
  ImGui::SameLine();
  label("已抽 " + number_text(i < drawn.size() ? drawn[i] : 0), theme_u32(11));
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void rank_tab(App& app) {
  DrawList* list = current(app);
  if (!list) return;
  // Nothing here edits the name or the text.
  const DrawList before = clone_list_settings(*list);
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
  if (req.move_up && *req.move_up < list->prizes.size()) move_prize_up(*list, *req.move_up);
  if (req.remove && *req.remove < shown.size()) {
    const std::uint32_t id = shown[*req.remove].id;
    if (*req.remove < drawn.size() && drawn[*req.remove] > 0)
      confirm_then_apply(app, "這個名次已經抽出得獎者，確定刪掉這個名次？（紀錄會留著）",
                         ConfirmAction::RemovePrize, id);
    else
      apply_confirmed_action(app, ConfirmAction::RemovePrize, id);
    list = current(app);
  }

  if (button("＋ 新增名次")) add_prize_row(app.data, *list);
  if (!had_prizes) {
    wrap_next(button_width("帶入第一～三名"));
    if (button("帶入第一～三名")) add_first_three_prizes(app.data, *list);
  }
  const std::uint64_t total = total_places(*list);
  if (total > 0) label("共 " + number_text(total) + " 個名額");
  if (list->no_repeat && app.derived.entries.size() < total)
    label("名額 " + number_text(total) + " 個，比籤的數量 " +
              number_text(app.derived.entries.size()) + " 還多，後面會抽不滿",
          theme_u32(12));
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
    app.ui.settings_page = false;
    app.ui.fullscreen = true;
  }
}

void settings_tab(App& app) {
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
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
  mobile_back_button(app);
}

// The notice on a framed button as wide as the page, wrapped onto as many
// lines as it needs; a tap removes it.
void notice_button(App& app) {
  const std::string text = *app.notice.text;
  note_text(text);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const float width = ImGui::GetContentRegionAvail().x;
  const float wrap = std::max(width - pad.x * 2, 1.0f);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Button, cream());
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, cream());
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, cream());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  const bool tapped = ImGui::Button("##notice", ImVec2(width, size.y + pad.y * 2));
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                                      ImVec2(at.x + pad.x, at.y + pad.y), straight_colour(kDeepRed),
                                      text.c_str(), nullptr, wrap);
  if (tapped) app.notice.text.reset();
}

void mobile_page_body(std::size_t tab, App& app) {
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
  if (app.ui.tab == 2) {
    records_tab_ui(app, kRecordNameCharsMobile);
    return;
  }
  const std::string id = "##mobile_tab" + number_text(app.ui.tab);
  ImGui::BeginChild(id.c_str(), ImVec2(0, 0), false);
  mobile_page_body(app.ui.tab, app);
  ImGui::EndChild();
}

}  // namespace kv
