// The rules and ranks of the current list. The widgets write straight into
// the list; a snapshot taken first tells at the end whether anything changed,
// so every edit on the tab is saved by the same single comparison.
#include "panels/rules_tab.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "core/confirm.h"
#include "kv_theme/theme.h"
#include "model/pot.h"
#include "stage/paint.h"
#include "ui/widgets.h"

namespace kv {
namespace {

constexpr int kMaxPerPress = 50;
constexpr int kMaxPlaces = 9999;
constexpr int kNameChars = static_cast<int>(kRankNameChars);
constexpr int kPrizeChars = static_cast<int>(kPrizeTextChars);
constexpr float kNameWidth = 74.0f;
constexpr float kPrizeWidth = 98.0f;
constexpr float kPlacesWidth = 70.0f;
constexpr float kPerPressWidth = 60.0f;

ImVec4 theme_text_colour(std::size_t slot) {
  return ImGui::ColorConvertU32ToFloat4(straight_colour(theme_colour(slot)));
}

void hover_text(const char* text) {
  if (ImGui::IsItemHovered()) tooltip(text);
}

// A text field that holds at most `max_chars` characters. A longer stored text
// (from a hand-edited file) is shown cut to that many, as far as one could
// type; it stays whole until the user edits it, and the edit replaces it.
bool limited_text(const char* label, const char* hint, std::string& text, const int& max_chars) {
  std::size_t max = static_cast<std::size_t>(max_chars);
  const std::size_t keep = cut_to_chars(text, max).size();
  if (keep == text.size())
    return ImGui::InputTextWithHint(label, hint, &text, ImGuiInputTextFlags_CallbackEdit,
                                    cap_text_chars, &max);
  std::string shown = text.substr(0, keep);
  if (!ImGui::InputTextWithHint(label, hint, &shown, ImGuiInputTextFlags_CallbackEdit,
                                cap_text_chars, &max))
    return false;
  text = std::move(shown);
  return true;
}

// A drag over an unsigned field, held to [lo, hi] also when typed in. The
// drag works on a signed wide copy, so a typed number too large for an int
// (such as 4294967295) is clamped to `hi` instead of wrapping to -1 and then 1.
void clamped_drag(const char* label, std::uint32_t& value, float speed, std::int64_t lo,
                  std::int64_t hi, const char* format) {
  std::int64_t v = std::clamp<std::int64_t>(value, lo, hi);
  const std::int64_t old = v;
  ImGui::DragScalar(label, ImGuiDataType_S64, &v, speed, &lo, &hi, format,
                    ImGuiSliderFlags_AlwaysClamp);
  v = std::clamp(v, lo, hi);
  // An out-of-range stored value is left alone until the user touches it.
  if (v != old) value = static_cast<std::uint32_t>(v);
}

void draws_per_press_ui(std::uint32_t& per_press) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("按一次抽");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kPerPressWidth);
  clamped_drag("##per_press", per_press, 1.0f, 1, kMaxPerPress, "%lld");
  ImGui::SameLine();
  ImGui::TextUnformatted("位");
}

struct RowRequests {
  std::optional<std::size_t> move_up;
  std::optional<std::size_t> remove;
};

// The prize field's width from where it starts: its own, less what a scroll
// bar takes from the row, so the two buttons after it stay clear of the bar.
float prize_field_width() {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float after = ImGui::CalcTextSize("↑").x + ImGui::CalcTextSize("刪").x +
                      style.FramePadding.x * 4 + style.ItemSpacing.x * 2;
  return std::clamp(ImGui::GetContentRegionAvail().x - after, 40.0f, kPrizeWidth);
}

void prize_row_ui(const std::string& title, std::vector<Prize>& prizes, std::size_t& cursor,
                  std::size_t i, const std::vector<std::uint32_t>& drawn, RowRequests& req) {
  static const int name_chars = kNameChars;
  static const int prize_chars = kPrizeChars;
  Prize& p = prizes[i];
  ImGui::PushID(static_cast<int>(i));

  if (radio_button("##current", cursor == i)) cursor = i;
  hover_text("現在抽這個");

  ImGui::SameLine();
  // The editors are keyed by the rank's id, not its row, so an edit in
  // progress stays with its rank when the rows move.
  ImGui::PopID();
  ImGui::PushID("pn");
  ImGui::PushID(static_cast<int>(p.id));
  ImGui::SetNextItemWidth(kNameWidth);
  limited_text("##name", title.c_str(), p.name, name_chars);
  ImGui::PopID();
  ImGui::PopID();

  ImGui::SameLine();
  ImGui::PushID(static_cast<int>(i));
  ImGui::SetNextItemWidth(kPlacesWidth);
  clamped_drag("##places", p.places, 0.08f, 1, kMaxPlaces, "%lld 個");
  if (ImGui::IsItemHovered()) {
    const std::uint32_t n = i < drawn.size() ? drawn[i] : 0;
    tooltip(("名額，已抽 " + std::to_string(n) + " 個").c_str());
  }
  ImGui::PopID();

  ImGui::SameLine();
  ImGui::PushID("pi");
  ImGui::PushID(static_cast<int>(p.id));
  ImGui::SetNextItemWidth(prize_field_width());
  limited_text("##prize", "獎品", p.prize, prize_chars);
  ImGui::PopID();
  ImGui::PopID();
  ImGui::PushID(static_cast<int>(i));

  ImGui::SameLine();
  ImGui::BeginDisabled(i == 0);
  if (ImGui::SmallButton("↑")) req.move_up = i;
  ImGui::EndDisabled();
  hover_text("往上移");

  ImGui::SameLine();
  if (ImGui::SmallButton("刪")) req.remove = i;

  ImGui::PopID();
}

void prize_rows_ui(std::vector<Prize>& prizes, std::size_t& cursor,
                   const std::vector<std::uint32_t>& drawn, RowRequests& req) {
  for (std::size_t i = 0; i < prizes.size(); ++i)
    prize_row_ui(rank_title(i + 1), prizes, cursor, i, drawn, req);
}

void add_prize_row_ui(const SaveData& data, DrawList& list) {
  if (ImGui::Button("＋ 新增名次")) add_prize_row(data, list);
  if (list.prizes.empty()) {
    ImGui::SameLine();
    if (ImGui::Button("帶入第一～三名")) add_first_three_prizes(data, list);
  } else {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::Text("共 %llu 個名額", static_cast<unsigned long long>(total_places(list)));
  }
}

}  // namespace

// ---- decisions ----
std::uint32_t max_record_prize_id(const std::vector<DrawRecord>& records, std::uint32_t list_id) {
  std::uint32_t best = 0;
  for (const DrawRecord& r : records)
    if (r.list_id == list_id) best = std::max(best, r.prize_id);
  return best;
}

std::vector<std::uint32_t> drawn_this_round(const std::vector<DrawRecord>& records,
                                            const DrawList& list) {
  std::vector<std::uint32_t> counts(list.prizes.size(), 0);
  for (const DrawRecord& r : records)
    for (std::size_t i = 0; i < counts.size(); ++i)
      if (record_fills_rank(r, list, i)) ++counts[i];
  return counts;
}

void move_prize_up(DrawList& list, std::size_t row) {
  if (row == 0 || row >= list.prizes.size()) return;
  std::swap(list.prizes[row - 1], list.prizes[row]);
  if (list.cursor == row) {
    list.cursor = row - 1;
  } else if (list.cursor == row - 1) {
    list.cursor = row;
  }
}

namespace {

// A new rank titled after its row; `next_id` gives the id once the row is in
// place, so ranks added one after another get ascending ids.
template <class NextId>
void append_rank(DrawList& list, std::uint32_t places, NextId next_id) {
  Prize p;
  p.name = rank_title(list.prizes.size() + 1);
  p.places = places;
  p.id = next_id();
  list.prizes.push_back(std::move(p));
}

// Ids never come back while a record of the list still names them, even when
// their rank was deleted: the record would otherwise count for the new rank.
std::uint32_t id_above(const DrawList& list, std::uint32_t max_record_id) {
  std::vector<std::uint32_t> used{max_record_id};
  for (const Prize& p : list.prizes) used.push_back(p.id);
  return next_free_id(std::move(used));
}

}  // namespace

void add_prize_row(const SaveData& data, DrawList& list) {
  append_rank(list, 1, [&] { return next_prize_id(data, list); });
}

void add_prize_row(DrawList& list, std::uint32_t max_record_prize_id) {
  append_rank(list, 1, [&] { return id_above(list, max_record_prize_id); });
}

void add_first_three_prizes(const SaveData& data, DrawList& list) {
  for (std::uint32_t n = 1; n <= 3; ++n)
    append_rank(list, n, [&] { return next_prize_id(data, list); });
  list.cursor = list.last_first ? 2 : 0;
}

void add_first_three_prizes(DrawList& list, std::uint32_t max_record_prize_id) {
  for (std::uint32_t n = 1; n <= 3; ++n)
    append_rank(list, n, [&] { return id_above(list, max_record_prize_id); });
  list.cursor = list.last_first ? 2 : 0;
}

std::uint64_t total_places(const DrawList& list) {
  std::uint64_t sum = 0;
  for (const Prize& p : list.prizes) sum += p.places;
  return sum;
}

// ---- the tab ----
void rules_tab_ui(App& app) {
  DrawList* current = current_list(app.data);
  if (!current) return;
  // Nothing here edits the name or the text in place.
  const DrawList before = clone_list_settings(*current);
  DrawList& list = *current;

  check_box("抽過的不再抽（抽獎用）", &list.no_repeat);
  draws_per_press_ui(list.per_press);
  check_box("按一次就把這個名次的名額全部抽完", &list.whole_prize);
  check_box("由最後一名往前抽（第一名壓軸）", &list.last_first);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));

  const std::vector<std::uint32_t> drawn = drawn_this_round(app.data.records, list);

  ImGui::TextColored(theme_text_colour(7), "%s", "名次與獎品（點左邊圓圈選現在要抽的）");

  // The table shrinks to its rows but leaves room for the tools under it.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float limit = std::max(ImGui::GetContentRegionAvail().y - 130.0f, 90.0f);
  const float rows_height =
      static_cast<float>(list.prizes.size()) * ImGui::GetFrameHeightWithSpacing() -
      style.ItemSpacing.y;
  const float height = std::clamp(rows_height, 1.0f, limit);
  RowRequests req;
  ImGui::BeginChild("##prizes", ImVec2(0.0f, height), false);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, style.ItemSpacing.y));
  prize_rows_ui(list.prizes, list.cursor, drawn, req);
  ImGui::PopStyleVar();
  ImGui::EndChild();

  if (req.move_up) move_prize_up(list, *req.move_up);
  std::optional<std::uint32_t> remove_id;
  bool remove_has_winners = false;
  if (req.remove && *req.remove < list.prizes.size()) {
    // A move in the same frame cannot happen: one click per frame.
    remove_id = list.prizes[*req.remove].id;
    remove_has_winners = *req.remove < drawn.size() && drawn[*req.remove] > 0;
  }

  add_prize_row_ui(app.data, list);
  list.cursor = list.prizes.empty() ? 0 : std::min(list.cursor, list.prizes.size() - 1);

  if (remove_id) {
    if (remove_has_winners) {
      confirm_then_apply(app, "這個名次已經抽出得獎者，確定刪掉這個名次？（紀錄會留著）",
                         ConfirmAction::RemovePrize, *remove_id);
    } else {
      apply_confirmed_action(app, ConfirmAction::RemovePrize, *remove_id);
    }
  }

  // The action above may have changed the list; look it up again.
  current = current_list(app.data);
  if (!current) return;
  const std::uint64_t places = total_places(*current);
  if (current->no_repeat && app.derived.entries.size() < places) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "名額 %llu 個，比籤的數量 %zu 還多，後面會抽不滿",
                  static_cast<unsigned long long>(places), app.derived.entries.size());
    ImGui::TextColored(theme_text_colour(12), "%s", buf);
  }

  if (current->id == before.id && !list_settings_equal(before, *current)) {
    refresh_pot(app);
    mark_dirty(app);
  }

  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  if (ImGui::Button("重新開始一輪")) {
    confirm_then_apply(app, "把所有人放回籤筒、獎項名額歸零？\n（中獎紀錄會留著）",
                       ConfirmAction::RestartRound, 0);
  }
  hover_text("所有人放回籤筒、獎項名額歸零；紀錄會留著");
}

}  // namespace kv
