// The mobile page's edit box. Sections: the fields (their values, titles,
// limits and refusals); storing a value; the box.
#include "mobile/field_editor.h"

#include <imgui.h>
#include <misc/cpp/imgui_stdlib.h>

#include <algorithm>

#include "core/launch.h"
#include "mobile/page_parts.h"
#include "model/model.h"
#include "model/pot.h"
#include "panels/list_tab.h"
#include "stage/palette.h"
#include "ui/fonts.h"
#include "ui/widgets.h"

namespace kv {

using namespace mobile;  // the page's shared helpers (page_parts.h)

// ---- the fields ----
namespace {

constexpr std::uint32_t kRangeLimit = 9'999'999;
constexpr std::size_t kMaxRankNameChars = 20;
constexpr std::size_t kMaxPrizeChars = 40;
constexpr float kEditWidth = 280.0f;
const ImVec2 kEditButton(130.0f, 40.0f);
constexpr const char* kEditBoxId = "##field_edit";

bool is_rank_field(MobileField f) {
  return f == MobileField::RankName || f == MobileField::RankPlaces || f == MobileField::Prize;
}

bool is_number_field(MobileField f) {
  return f == MobileField::RangeFrom || f == MobileField::RangeTo || f == MobileField::PerPress ||
         f == MobileField::RankPlaces;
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

// The field's current value as the edit box starts with it; nothing when the
// key names no field of `list`.
std::optional<std::string> field_text_of(const DrawList& list, const MobileFieldKey& key) {
  if (key.list_id != list.id) return std::nullopt;
  switch (key.field) {
    case MobileField::ListName:
      return list.name;
    case MobileField::RangeFrom:
      return std::to_string(list.range_from);
    case MobileField::RangeTo:
      return std::to_string(list.range_to);
    case MobileField::Excluded:
      return list.excluded;
    case MobileField::Text:
      return list.text;
    case MobileField::PerPress:
      return std::to_string(list.per_press);
    case MobileField::RankName:
    case MobileField::RankPlaces:
    case MobileField::Prize:
      break;
  }
  const Prize* p = prize_by_id(list, key.prize_id);
  if (!p) return std::nullopt;
  if (key.field == MobileField::RankName) return p->name;
  if (key.field == MobileField::RankPlaces) return std::to_string(p->places);
  return p->prize;
}

const char* field_title(MobileField f) {
  switch (f) {
    case MobileField::ListName:
      return "名單名稱";
    case MobileField::RangeFrom:
      return "從幾號";
    case MobileField::RangeTo:
      return "到幾號";
    case MobileField::Excluded:
      return "不要的號碼";
    case MobileField::Text:
      return "名單（一行一筆）";
    case MobileField::PerPress:
      return "按一次抽幾位（1～50）";
    case MobileField::RankName:
      return "名次名稱";
    case MobileField::RankPlaces:
      return "名額（1～9999）";
    case MobileField::Prize:
      break;
  }
  return "獎品";
}

std::string field_error(MobileField f, const std::string& text) {
  switch (f) {
    case MobileField::ListName:
      return is_blank(text) ? "名稱不能是空的"
                            : "名稱最多 " + std::to_string(kListNameMaxChars) + " 個字";
    case MobileField::RankName:
      return "名次名稱最多 " + std::to_string(kMaxRankNameChars) + " 個字";
    case MobileField::Prize:
      return "獎品最多 " + std::to_string(kMaxPrizeChars) + " 個字";
    case MobileField::RangeFrom:
    case MobileField::RangeTo:
      return "請輸入 0 到 9999999 的號碼";
    case MobileField::PerPress:
      return "請輸入 1 到 50 的數字";
    case MobileField::Excluded:
    case MobileField::Text:
    case MobileField::RankPlaces:
      break;
  }
  return "請輸入 1 到 9999 的數字";
}

// A text within the field's limit, or the text already stored (a name made
// longer elsewhere, such as a copy's "… 複本", can still be confirmed as is).
bool fits(MobileField f, const std::string& text, const std::string& stored) {
  const std::size_t max = mobile_field_max_chars(f);
  return max == 0 || text == stored || char_count(text) <= max;
}

}  // namespace

std::size_t mobile_field_max_chars(MobileField field) {
  switch (field) {
    case MobileField::ListName:
      return kListNameMaxChars;
    case MobileField::RankName:
      return kMaxRankNameChars;
    case MobileField::Prize:
      return kMaxPrizeChars;
    default:
      return 0;
  }
}

// ---- storing a value ----
void request_mobile_field_edit(App& app, MobileField field, std::uint32_t prize_id) {
  const DrawList* list = current_list(app.data);
  if (!list) return;
  const MobileFieldKey key{list->id, field, is_rank_field(field) ? prize_id : 0};
  auto text = field_text_of(*list, key);
  if (!text) return;
  app.ui.field_edit = MobileFieldEdit{key, app.ui.tab, *text, {}};
}

bool store_mobile_field(DrawList& list, const MobileFieldKey& key, const std::string& text) {
  if (key.list_id != list.id) return false;
  const MobileField f = key.field;
  switch (f) {
    case MobileField::ListName: {
      std::string name = trimmed_copy(text);
      if (name.empty() || !fits(f, name, list.name)) return false;
      list.name = name;
      return true;
    }
    case MobileField::RangeFrom:
    case MobileField::RangeTo: {
      auto v = parse_number(text, 0, kRangeLimit);
      if (!v) return false;
      (f == MobileField::RangeFrom ? list.range_from : list.range_to) = *v;
      return true;
    }
    case MobileField::Excluded:
      list.excluded = text;
      return true;
    case MobileField::Text:
      list.text = text;
      return true;
    case MobileField::PerPress: {
      auto v = parse_number(text, 1, 50);
      if (!v) return false;
      list.per_press = *v;
      return true;
    }
    case MobileField::RankName:
    case MobileField::RankPlaces:
    case MobileField::Prize:
      break;
  }
  Prize* p = prize_by_id(list, key.prize_id);
  if (!p) return false;
  if (f == MobileField::RankPlaces) {
    auto v = parse_number(text, 1, 9999);
    if (!v) return false;
    p->places = *v;
    return true;
  }
  std::string& stored = f == MobileField::RankName ? p->name : p->prize;
  if (!fits(f, text, stored)) return false;
  stored = text;
  return true;
}

// ---- the box ----
namespace {

// The edit is only good while its list is the current one, its rank (for the
// rank fields) still exists, the page shows the tab it came from and no draw
// runs (the lists must not change under a show).
bool edit_still_applies(const App& app, const MobileFieldEdit& edit) {
  const DrawList* list = current_list(app.data);
  if (!app.ui.settings_page || app.ui.tab != edit.tab || draw_running(app.phase) || !list ||
      list->id != edit.key.list_id)
    return false;
  // Asked every frame the box is open: nothing of the field's value is read,
  // which for the list's text may be megabytes.
  return !is_rank_field(edit.key.field) || prize_by_id(*list, edit.key.prize_id) != nullptr;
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
  label(field_title(edit.key.field), cream());
  ImGui::Dummy(ImVec2(kEditWidth, 4.0f));
  // Typing goes straight in: the field takes the keyboard as the box opens,
  // fresh, not with the cursor and undo history of the field edited before.
  if (ImGui::IsWindowAppearing()) {
    forget_text_edit(ImGui::GetID("##mobile_edit"));
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::SetNextItemWidth(kEditWidth);
  bool entered = false;
  if (edit.key.field == MobileField::Text) {
    const float h = std::clamp(ImGui::GetMainViewport()->Size.y * 0.4f, 120.0f, 320.0f);
    ImGui::InputTextMultiline("##mobile_edit", &edit.buffer, ImVec2(kEditWidth, h));
  } else {
    std::size_t max_chars = mobile_field_max_chars(edit.key.field);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (is_number_field(edit.key.field)) flags |= ImGuiInputTextFlags_CharsDecimal;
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
  if (!store_mobile_field(*list, edit.key, edit.buffer)) {
    edit.refused = field_error(edit.key.field, edit.buffer);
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

}  // namespace kv
