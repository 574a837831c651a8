// The in-window confirm box.
#include "app/confirm_box.h"

#include <imgui.h>

#include <utility>

#include "app/panels.h"
#include "core/app.h"
#include "ui/widgets.h"

namespace kv {

namespace {

constexpr float kBoxWidth = 280.0f;
const ImVec2 kButtonSize(130.0f, 40.0f);

ConfirmAnswer confirm_buttons() {
  ConfirmAnswer answer = ConfirmAnswer::None;
  if (ImGui::Button("確定", kButtonSize)) answer = ConfirmAnswer::Confirmed;
  ImGui::SameLine();
  if (ImGui::Button("取消", kButtonSize)) answer = ConfirmAnswer::Cancelled;
  return answer;
}

ConfirmAnswer confirm_body_ui(const PendingConfirm& q) {
  ImGui::Dummy(ImVec2(kBoxWidth, 4.0f));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kBoxWidth);
  ImGui::TextUnformatted(q.message.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  return confirm_buttons();
}

}  // namespace

void confirm_window_ui(App& app) {
  if (!app.pending_confirm) {
    // The back key dropped the question while its box was open: close the box
    // too, or it would go on blocking the panels unseen.
    if (ImGui::IsPopupOpen(kConfirmBoxId)) {
      ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 0));
      ImGui::SetNextWindowBgAlpha(0.0f);
      if (ImGui::BeginPopupModal(kConfirmBoxId, nullptr, ImGuiWindowFlags_NoDecoration)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
      ImGui::PopStyleColor();
    }
    return;
  }
  // Taken out for the box's duration, so an action that asks again cannot
  // write into the question being shown.
  PendingConfirm q = std::move(*app.pending_confirm);
  app.pending_confirm.reset();
  ConfirmAnswer answer = ConfirmAnswer::None;

  if (!ImGui::IsPopupOpen(kConfirmBoxId)) ImGui::OpenPopup(kConfirmBoxId);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The backdrop is the style's dim colour, read when the frame is rendered.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  push_window_outline();
  const bool open = ImGui::BeginPopupModal(kConfirmBoxId, nullptr, flags);
  pop_window_outline();
  if (open) {
    answer = confirm_body_ui(q);
    if (answer != ConfirmAnswer::None) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }

  switch (answer) {
    case ConfirmAnswer::None:
      // A question asked meanwhile (none can be, from inside the box) wins.
      if (!app.pending_confirm) app.pending_confirm = std::move(q);
      break;
    case ConfirmAnswer::Cancelled:
      break;
    case ConfirmAnswer::Confirmed:
      apply_confirmed_action(app, q.action, q.value);
      break;
  }
}

}  // namespace kv
