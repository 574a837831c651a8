// The stage of one frame. Painting comes first, in a fixed order (background,
// rays, lanterns, title, wheel or machine, buttons and status line, the card
// between draws, the celebration, the result overlay, the notice); the
// clicks are collected meanwhile and acted on afterwards, except "全部揭曉",
// which acts at once.
#include "app/stage_ui.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "core/timeline.h"
#include "model/pot.h"
#include "stage/celebration_paint.h"
#include "stage/machine_view.h"
#include "stage/overlay.h"
#include "stage/paint.h"
#include "stage/picture.h"
#include "stage/stage_frame.h"

namespace kv {

namespace {

// The parts of `rects` outside `hole`.
std::vector<ViewRect> rects_outside(const std::vector<ViewRect>& rects, const ViewRect& hole) {
  std::vector<ViewRect> out;
  for (const ViewRect& r : rects) {
    const ViewRect in{std::max(r.x0, hole.x0), std::max(r.y0, hole.y0), std::min(r.x1, hole.x1),
                      std::min(r.y1, hole.y1)};
    if (!(in.x0 < in.x1 && in.y0 < in.y1)) {
      out.push_back(r);
      continue;
    }
    if (r.y0 < in.y0) out.push_back({r.x0, r.y0, r.x1, in.y0});
    if (in.y1 < r.y1) out.push_back({r.x0, in.y1, r.x1, r.y1});
    if (r.x0 < in.x0) out.push_back({r.x0, in.y0, in.x0, in.y1});
    if (in.x1 < r.x1) out.push_back({in.x1, in.y0, r.x1, in.y1});
  }
  return out;
}

}  // namespace

void stage_ui(App& app, const ViewRect& stage) {
  // A child window of its own: its clickable areas never scroll the panel.
  ImGui::SetCursorScreenPos(ImVec2(stage.x0, stage.y0));
  const ImVec2 size(std::max(stage.width(), 1.0f), std::max(stage.height(), 1.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoBackground;
  if (!ImGui::BeginChild("##stage_ui", size, false, flags)) {
    ImGui::EndChild();
    run_stage_actions(app, StageClicks{}, stage);
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int first_cmd = dl->CmdBuffer.Size - 1;
  const int first_vertex = dl->VtxBuffer.Size;
  const DrawList* list = current_list(app.data);
  const bool machine = list && list->mode == ListMode::Machine;
  const bool offered = reveal_all_offered(app.phase, app.press.remaining, app.press.rush);
  const StageLayout layout = stage_layout(stage, mobile_layout(), offered);

  // The overlay takes the pointer before anything under it can.
  std::optional<OverlayLayout> overlay;
  OverlayInput overlay_input;
  if (overlay_visible(app.phase, app.now)) {
    const double since = std::get<ResultsShown>(app.phase).since;
    const std::size_t winners = press_winners(app.data.records, app.press.records).size();
    overlay = overlay_layout(stage, static_cast<float>(app.now - since), winners,
                             current_prize_status(app.data).has_value(), list && list->no_repeat);
    overlay_input = register_overlay_input(*overlay);
  }

  // Whatever an opaque part painted later covers is left out of what lies
  // under it (software renderers pay for hidden pixels too). The
  // background's polygon reaches past every corner of the stage: the stage
  // is an opaque ground (picture.h), and so is the result card.
  std::vector<ViewRect> ground{stage};
  auto leave_out = [&](const ViewRect& r) {
    leave_out_of_commands(dl, first_cmd, ImVec4(r.x0, r.y0, r.x1, r.y1));
  };
  StageClicks clicks;
  paint_stage_background(dl, layout, app.now);
  if (!machine)
    for (const ViewRect& cover : wheel_cover(layout.view_frame())) {
      leave_out(cover);
      // The turning part's picture may leave a pixel between two cells
      // uncovered.
      ground = rects_outside(ground, cover);
    }
  paint_lanterns(dl, layout, app.now);
  paint_stage_title(dl, layout, app.data);
  if (machine) {
    MachineViewClicks m = paint_machine_view(dl, layout.view_frame(), app);
    clicks.start = m.start_press;
    if (m.refresh_pot) refresh_pot(app);
  } else {
    clicks.start = paint_wheel_view(dl, layout.view_frame(), app).start_press;
  }
  StageButtonClicks buttons = paint_stage_buttons(dl, layout, app, offered);
  clicks.start = clicks.start || buttons.start;
  if (buttons.reveal_all) reveal_all(app);
  paint_between_draws_card(dl, layout, app);
  // The pieces' mesh is built once: the overlay paints it again in front of
  // its card.
  static thread_local Mesh particles;  // reused across frames
  build_particle_mesh(app.celebration.particles, particles);
  ParticlesHidden hidden;
  if (overlay) {
    const ViewRect cover = overlay_cover(*overlay);
    leave_out(cover);
    // The pieces come after the cut: cut into four commands around the card,
    // their many small triangles would each be set up four times. Those
    // wholly under the card are left out instead, the rest painted whole.
    hidden.by_cover = ImVec4(cover.x0, cover.y0, cover.x1, cover.y1);
    hidden.by_opaque_copy = overlay_repaints_particles_opaque(*overlay);
  }
  paint_particle_mesh(dl, particles, hidden);
  if (overlay) {
    paint_overlay(dl, first_vertex, *overlay, overlay_input, app, particles);
    clicks.overlay = overlay_input.clicked;
  } else if (std::holds_alternative<ResultsShown>(app.phase)) {
    const std::size_t winners = press_winners(app.data.records, app.press.records).size();
    prepare_overlay_texts(dl, overlay_layout(stage, 0.0f, winners, false, false), app);
  }
  paint_notice(dl, layout, app);
  for (const ViewRect& r : ground) note_opaque_ground(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1));
  ImGui::EndChild();

  run_stage_actions(app, clicks, stage);
}

}  // namespace kv
