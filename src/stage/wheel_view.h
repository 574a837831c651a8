// The prize wheel on the stage: coloured cells sized by weight with the names
// written into them, a gold rim with 32 blinking lights, a pointer at the top
// that kicks at every tick and a hub that works like the start button.
//
// Sections: the area shared with the ball machine; wheel geometry (pure);
// painting.
//
// Angles are radians measured clockwise on screen from the positive x axis
// (y grows downwards); lengths are in GUI points.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stage_view.h"
#include "kv_theme/theme.h"
#include "model/model.h"
#include "stage/paint.h"

namespace kv {

struct App;
struct WheelCellSpan;  // model/wheel.h

// ---- the area shared with the ball machine ----
// ViewRect: core/stage_view.h.
// What the stage frame knows about one frame that the wheel and the machine
// need besides their own area.
struct StageViewFrame {
  ViewRect stage;            // the whole stage
  ViewRect area;             // left free by the title and the button band
  float band = 64.0f;        // height kept for the buttons at the bottom
  bool side_column = false;  // mobile landscape: buttons in a column on the right
};

// The area left free by the title and the buttons: normal layout from the
// stage's left to its right and from top + 1.5 × title size to bottom − band −
// 12; side-column layout from the left edge to the column's left edge
// (`side_column_left`) and 6 points in from the top and bottom.
ViewRect stage_view_area(const ViewRect& stage, float title_size, float band,
                         std::optional<float> side_column_left);

// ---- wheel geometry ----
struct WheelLayout {
  float cx = 0.0f, cy = 0.0f;  // centre
  float r = 0.0f;              // radius of the cells
};
WheelLayout wheel_layout(const ViewRect& area);

// Fill and text colour of cell i of `count` (opaque).
struct WheelCellColours {
  Rgba fill;
  Rgba text;
};
WheelCellColours wheel_cell_colours(std::size_t i, std::size_t count);

// The inner edge of a cell: the colour darkened towards the hub.
Rgba wheel_inner_colour(Rgba fill);
// The winner's cell while its blink is on.
Rgba wheel_blink_colour(Rgba fill);

// Ring steps of a cell spanning `width` radians (at least 1).
int wheel_cell_steps(float width);

// Whether light k of 32 is lit.
bool wheel_light_lit(int k, bool spinning, bool highlighted, double now);

// The pointer's kick angle `now` seconds on the clock after a tick at
// `last_tick_at`: 0.3 rad at the tick, back to 0 within 0.09 s.
float wheel_pointer_kick(double now, double last_tick_at);

// How a cell's name is written into it. Widths come from `measure(text, size)`,
// the one-line width of a text in the bold stage font at a (rounded) size.
struct WheelLabelGlyph {
  std::string text;  // one character
  ImVec2 centre;
};
struct WheelCellLabel {
  enum class Kind { None, Stacked, Radial };
  Kind kind = Kind::None;
  float font_size = 0.0f;               // rounded and clamped to 6..220
  float angle = 0.0f;                   // rotation of each glyph (stacked) or of the line (radial)
  std::vector<WheelLabelGlyph> glyphs;  // stacked: one per character, rim first
  std::string text;                     // radial: the line
  ImVec2 centre{};                      // radial: the middle of the line
  float width = 0.0f;                   // radial: the line's width at font_size
};
// The cell spans [start, end) radians before the wheel's `rotation`.
template <class Measure>
WheelCellLabel wheel_cell_label(std::string_view name, float start, float end, double rotation,
                                const WheelLayout& wheel, bool big_text, Measure&& measure);

// The note shown under a wheel that only samples a large pot.
std::string wheel_sample_note(std::size_t pot_size);

// ---- painting ----
struct WheelViewClicks {
  bool start_press = false;  // the hub was clicked: a start press for the timeline
};

// Paints the wheel of `app` for this frame and takes the hub click. Reads
// `phase`, `wheel`, `now`, the pot size and the big-text setting; changes
// nothing.
WheelViewClicks paint_wheel_view(ImDrawList* dl, const StageViewFrame& frame, const App& app);
// The turning part of the wheel (cells with the winner's blink, dividers,
// names and studs) turns rigidly with it: names do not flip. Where the
// renderer can keep it as a finished picture, the renderer's painter
// (renderer_services.h) draws it and returns true; false (and without one,
// as in tests): it is painted directly. At rest the painter must give the
// painted pixels. While the wheel spins the picture holds only the cells and
// dividers, made at the landing angle and turned: the names and studs are
// painted directly over it each frame, so the names stay as sharp as at
// rest, the studs' highlight keeps to the light's side, and the turned
// picture comes to stand texel on pixel as the wheel stops.
struct WheelPictureKey {  // everything that decides the part's pixels
  std::vector<std::string> names;
  std::vector<float> spans;  // start and end of each cell
  std::optional<std::size_t> blink;
  bool spinning = false;
  double rotation = 0.0;  // the picture's angle: the wheel's at rest, the landing's in a spin
  float cx = 0.0f, cy = 0.0f, r = 0.0f, pixel_scale = 0.0f;
  bool big_text = false;
  std::size_t fonts = 0;  // stage_font_generation
  std::array<float, 4> clip{};
  std::uint32_t lit = 0;  // at rest the rim's lamps lit (bit k: lamp k)
  bool operator==(const WheelPictureKey&) const = default;
};
// Pictures of the turning part kept at once: at rest its lamps change over
// and a winner's cell blinks, each between two looks.
inline constexpr std::size_t kWheelPictureSlots = 4;
struct WheelTurningPart {
  WheelPictureKey key;
  ImVec2 centre;
  float radius = 0.0f;    // all the part paints lies within it
  float hole = 0.0f;      // and what lies within this is painted over later
  float solid = 0.0f;     // from `hole` out to this every pixel is opaque
  double rotation = 0.0;  // the wheel's in this frame
  // Paints what the picture holds (at rest the whole part with the rim, its
  // edge and its lamps; the cells and dividers in a spin) with the wheel at
  // `key.rotation`.
  std::function<void(ImDrawList*)> paint;
};

// Rectangles inside the wheel that its rim, cells and hub paint opaque: what
// is painted under them never shows. None while the wheel is too small to
// paint.
std::vector<ViewRect> wheel_cover(const StageViewFrame& frame);

// ---- template definitions ----
namespace wheel_detail {
struct LabelInput {
  std::string text;
  std::vector<std::string> chars;
  bool stackable = false;
  float h = 0.0f, m = 0.0f;
};
LabelInput label_input(std::string_view name, float start, float end, double rotation);
WheelCellLabel stacked_label(const LabelInput& in, const WheelLayout& wheel, float largest);
float radial_first_size(const LabelInput& in, const WheelLayout& wheel, float largest);
void place_radial(WheelCellLabel& label, const LabelInput& in, const WheelLayout& wheel);
}  // namespace wheel_detail

template <class Measure>
WheelCellLabel wheel_cell_label(std::string_view name, float start, float end, double rotation,
                                const WheelLayout& wheel, bool big_text, Measure&& measure) {
  const auto in = wheel_detail::label_input(name, start, end, rotation);
  const float largest = 0.125f * wheel.r * (big_text ? 1.25f : 1.0f);
  if (in.chars.empty()) return {};
  if (in.stackable) return wheel_detail::stacked_label(in, wheel, largest);

  float size = wheel_detail::radial_first_size(in, wheel, largest);
  if (size < 6.5f) return {};
  const float room = 0.685f * wheel.r;
  WheelCellLabel label;
  label.kind = WheelCellLabel::Kind::Radial;
  label.text = in.text;
  label.font_size = quantise_text_size(size);
  label.width = measure(std::string_view(in.text), label.font_size);
  if (label.width > room) {
    size = room / label.width * 0.96f * size;
    if (size < 6.5f) return {};
    label.font_size = quantise_text_size(size);
    label.width = measure(std::string_view(in.text), label.font_size);
  }
  wheel_detail::place_radial(label, in, wheel);
  return label;
}

}  // namespace kv
