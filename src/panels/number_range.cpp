#include "panels/number_range.h"

#include <imgui.h>
#include <misc/cpp/imgui_stdlib.h>

#include <algorithm>
#include <cstdint>

#include "kv_theme/theme.h"
#include "stage/paint.h"
#include "ui/widgets.h"

namespace kv {

namespace {

void label(const char* s) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(s);
}

// A drag value over a bound, clamped even when a value is typed in. The
// drag works on a signed wide copy: a typed "-1" or "4294967296" is read as
// that number and clamped, where an unsigned 32-bit parse would wrap it first.
void bound_drag(const char* id, std::uint32_t& value) {
  static const std::int64_t lo = 0;
  static const std::int64_t hi = kMaxRangeBound;
  std::int64_t v = value;
  ImGui::SetNextItemWidth(ImGui::CalcTextSize("9999999").x + ImGui::GetStyle().FramePadding.x * 4);
  const bool changed = ImGui::DragScalar(id, ImGuiDataType_S64, &v, 0.3f, &lo, &hi, "%lld",
                                         ImGuiSliderFlags_AlwaysClamp);
  if (changed) value = static_cast<std::uint32_t>(std::clamp(v, lo, hi));
}

}  // namespace

bool number_range_too_wide(std::uint32_t range_from, std::uint32_t range_to) {
  const std::uint32_t span = range_from > range_to ? range_from - range_to : range_to - range_from;
  return span >= kMaxRangeNumbers;
}

std::string number_range_warning() {
  return "一次最多 " + std::to_string(kMaxRangeNumbers) + " 個號碼，超過的不算";
}

void number_range_bounds(std::uint32_t& range_from, std::uint32_t& range_to) {
  label("從");
  ImGui::SameLine();
  bound_drag("##range_from", range_from);
  ImGui::SameLine();
  label("號　到");
  ImGui::SameLine();
  bound_drag("##range_to", range_to);
  ImGui::SameLine();
  label("號");
}

void excluded_numbers_field(std::string& excluded) {
  label("不要的號碼");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200.0f);
  ImGui::InputTextWithHint("##excluded", "例如：4, 13, 50-60", &excluded);
}

void number_range_ui(std::uint32_t& range_from, std::uint32_t& range_to, bool& zero_pad,
                     std::string& excluded, bool& convert_requested) {
  constexpr float kMargin = 10.0f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The fill goes under the content, whose height is known only afterwards.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + kMargin, top_left.y + kMargin));
  ImGui::BeginGroup();
  number_range_bounds(range_from, range_to);
  check_box("位數補零（001、002…）", &zero_pad);
  excluded_numbers_field(excluded);
  if (number_range_too_wide(range_from, range_to)) {
    const std::string warning = number_range_warning();
    ImGui::PushStyleColor(ImGuiCol_Text, straight_colour(theme_colour(12)));
    ImGui::TextUnformatted(warning.c_str());
    ImGui::PopStyleColor();
  }
  if (ImGui::Button("轉成名單")) convert_requested = true;
  if (ImGui::IsItemHovered()) tooltip("把這些號碼變成文字名單，就能逐筆改、加倍數");
  ImGui::EndGroup();
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(top_left, ImVec2(inner_max.x + kMargin, inner_max.y + kMargin),
                      straight_colour(theme_colour(1)), 6.0f);
  draw->ChannelsMerge();
  // Claim the bottom margin so the next row starts below the frame.
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, inner_max.y + kMargin));
  ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace kv
