// The result overlay: when a press is over the stage dims and a gold-framed
// card pops up with a title, the press's winners and up to three buttons. It
// keeps no state: everything follows from the time since it appeared, the
// saved records and the App's press fields. Its clicks go back to the
// timeline (src/core), which acts on them after painting.
//
// Sections: actions and texts (pure); layout (pure); the winner grid (pure);
// input; painting.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/draw_phase.h"
#include "core/stage_view.h"
#include "model/model.h"
#include "stage/wheel_view.h"

namespace kv {

struct App;
struct Mesh;

// ---- actions and texts ----
// OverlayAction: core/stage_view.h.

// "收起" closes, "再抽一次" draws again, every other label is the redraw.
OverlayAction overlay_action_for_label(std::string_view label);

// Whether the overlay shows: the results phase, once its time has come.
bool overlay_visible(const DrawPhase& phase, double now);

// The winners of the running press, in order, each cut to what the stage
// shows (kStageTextChars); indexes past the saved records are left out.
std::vector<std::string> press_winners(const std::vector<DrawRecord>& records,
                                       const std::vector<std::size_t>& press_records);

// The card's title; the names in it are cut to the lengths their editors let
// a user type.
std::string overlay_title(const std::string& prize_name, const std::string& prize_text,
                          bool no_repeat, std::size_t winners, const std::string& list_name);

// "再抽一次", the redraw button after a single draw, "收起".
std::vector<std::string> overlay_button_labels(std::size_t winners, bool has_prize, bool no_repeat,
                                               bool portrait);

// ---- layout ----
// The card's pop-in: it overshoots above 1 before settling at 1 after 0.45 s.
float overlay_pop_scale(float e);

struct OverlayLayout {
  ViewRect stage;
  float e = 0.0f;  // seconds since the overlay appeared
  float p = 0.0f;  // pop-in progress, 0..1
  bool portrait = false;
  std::size_t winners = 0;
  ViewRect card;
  float u = 0.0f;          // the card's unit
  int dim_alpha = 0;       // 0..150
  bool content = false;    // the title and the winners show
  float title_max = 0.0f;  // the title's largest size
  ImVec2 title_centre;
  ViewRect content_box;
  std::vector<std::string> labels;  // empty while the buttons are not shown yet
  std::vector<ViewRect> buttons;
  float particle_opacity = 0.0f;  // confetti in front of the card
};
OverlayLayout overlay_layout(const ViewRect& stage, float e, std::size_t winners, bool has_prize,
                             bool no_repeat);

// ---- the winner grid ----
// A name's width in em: 1 for each character from U+2E80 on, 0.6 for others.
float name_width_em(std::string_view name);

struct WinnerGrid {
  std::size_t columns = 1;
  std::size_t rows = 1;
  float size = 0.0f;  // the names' largest text size
  float cell_w = 0.0f, cell_h = 0.0f;
};
WinnerGrid winner_grid(const std::vector<std::string>& names, float width, float height, float u);

// The plate of winner i (from 0) of n in the grid laid over `box`; every row is
// centred, the last one may hold fewer.
ViewRect winner_plate(const WinnerGrid& grid, const ViewRect& box, std::size_t i, std::size_t n);

// Winner i fades in 0.35 s + 50 ms × i after the overlay appeared, over 0.15 s.
float winner_fade(float e, std::size_t i);

// ---- input ----
struct OverlayInput {
  std::optional<OverlayAction> clicked;
  std::vector<bool> hovered;  // per button
};
// Registers the overlay's buttons and then a shield over the whole stage. Call
// it before anything else of the stage takes input, so that nothing under the
// card reacts to the pointer while the overlay shows.
OverlayInput register_overlay_input(const OverlayLayout& layout);

// ---- painting ----
// The rectangle inside the card that its body paints opaque: what is painted
// under it never shows.
ViewRect overlay_cover(const OverlayLayout& layout);
// Makes the finished pictures of the card's outlined texts ahead of its
// pop-in (paint.h, prepare_outlined_text), one a frame, while the results
// wait to be shown; `layout` is any layout of that card.
void prepare_overlay_texts(ImDrawList* dl, const OverlayLayout& layout, const App& app);
// Paints the overlay over the stage painted into `dl` from vertex
// `stage_first_vertex` on, which it dims in place (see dim_painted).
// `particles` is the celebration's mesh of this frame (build_particle_mesh),
// painted again in front of the card.
void paint_overlay(ImDrawList* dl, int stage_first_vertex, const OverlayLayout& layout,
                   const OverlayInput& input, const App& app, const Mesh& particles);
// Whether paint_overlay paints the celebration's mesh again unchanged, at
// full opacity (see paint_particle_mesh).
bool overlay_repaints_particles_opaque(const OverlayLayout& layout);

}  // namespace kv
