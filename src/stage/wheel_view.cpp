// Sections: area and geometry; cell labels; painting helpers; the wheel.
#include "stage/wheel_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include "core/app.h"
#include "core/draw_phase.h"
#include "machine/wheel_cells.h"
#include "model/text_util.h"
#include "model/wheel.h"
#include "stage/glyph_cache.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/renderer_services.h"

namespace kv {

namespace {

constexpr float kPi = 3.14159265358979f;

std::uint8_t channel(double v) {
  const double r = std::round(v);
  return static_cast<std::uint8_t>(r < 0.0 ? 0.0 : r > 255.0 ? 255.0 : r);
}

ImVec2 polar(float cx, float cy, float radius, float angle) {
  return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

ImVec2 rotated(ImVec2 p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The wheel's rotation reduced to one turn, so the cells' float angles stay
// precise however many turns the shows have added up.
double turn_of(double rotation) { return std::fmod(rotation, kTwoPi); }

}  // namespace

// ---- area and geometry ----

ViewRect stage_view_area(const ViewRect& stage, float title_size, float band,
                         std::optional<float> side_column_left) {
  if (side_column_left) return {stage.x0, stage.y0 + 6.0f, *side_column_left, stage.y1 - 6.0f};
  return {stage.x0, stage.y0 + 1.5f * title_size, stage.x1, stage.y1 - band - 12.0f};
}

WheelLayout wheel_layout(const ViewRect& area) {
  WheelLayout w;
  w.r = std::max(0.0f, std::min(area.height() / 2.34f, area.width() / 2.36f));
  w.cx = (area.x0 + area.x1) * 0.5f;
  w.cy = (area.y0 + area.y1) * 0.5f + 0.04f * w.r;
  return w;
}

WheelCellColours wheel_cell_colours(std::size_t i, std::size_t count) {
  // Light cells carry dark text: every other one.
  auto cell = [](std::size_t k) {
    return WheelCellColours{kCellFills[k], k % 2 == 0 ? kCream : kCellDarkText};
  };
  // The last cell borders the first: it must not repeat the first one's red.
  if (count >= 2 && i + 1 == count && i % 6 == 0) return cell(3);
  return cell(i % 6);
}

Rgba wheel_inner_colour(Rgba fill) {
  return {channel(fill.r * 0.78), channel(fill.g * 0.78), channel(fill.b * 0.78),
          channel(fill.a * 0.78 + 56.1)};
}

Rgba wheel_blink_colour(Rgba fill) {
  auto up = [](std::uint8_t c) { return channel(c * 0.55 + 114.75); };
  return {up(fill.r), up(fill.g), up(fill.b), up(fill.a)};
}

int wheel_cell_steps(float width) {
  const double steps = std::ceil(static_cast<double>(width) / 0.06);
  if (!(steps >= 1.0)) return 1;
  // A cell never spans more than one turn; the cap only guards a broken span.
  return static_cast<int>(std::min(steps, 105.0));
}

bool wheel_light_lit(int k, bool spinning, bool highlighted, double now) {
  if (spinning) {
    double f = std::fmod(k - 14.0 * now, 4.0);
    if (f < 0.0) f += 4.0;
    return f < 2.0;
  }
  const auto c = static_cast<long long>(std::trunc((highlighted ? 6.0 : 1.6) * now));
  return (c + k) % 2 == 0;
}

float wheel_pointer_kick(double now, double last_tick_at) {
  const double f = std::clamp(1.0 - (now - last_tick_at) / 0.09, 0.0, 1.0);
  return static_cast<float>(0.3 * f);
}

std::string wheel_sample_note(std::size_t pot_size) {
  return "名單 " + std::to_string(pot_size) + " 筆，轉盤只畫其中 " +
         std::to_string(kMaxWheelCells) + " 格；抽籤是全部一起抽";
}

// ---- cell labels ----

namespace wheel_detail {

LabelInput label_input(std::string_view name, float start, float end, double rotation) {
  LabelInput in;
  in.text = truncate_chars(name, 14);
  const std::u32string cps = utf8_to_u32(in.text);
  in.stackable = !cps.empty() && cps.size() <= 8;
  for (char32_t c : cps) {
    std::string one;
    append_utf8(one, c);
    in.chars.push_back(std::move(one));
    // Ideographs, kana and the like read well one below the other.
    if (c < 0x2E81) in.stackable = false;
  }
  const float width = end - start;
  in.h = std::min(width / 2.0f, kPi / 2.0f);
  in.m = static_cast<float>((static_cast<double>(start) + end) / 2.0 + turn_of(rotation));
  return in;
}

WheelCellLabel stacked_label(const LabelInput& in, const WheelLayout& wheel, float largest) {
  const float r = wheel.r;
  const auto n = static_cast<float>(in.chars.size());
  float size = std::min(largest, 0.685f * r / (n * 1.02f));
  // The innermost character must still fit the cell's chord at its radius.
  for (int round = 0; round < 4; ++round) {
    const float inner = std::max(0.935f * r - size * 1.02f * n, 0.15f * r);
    size = std::min(size, 2.0f * inner * std::sin(in.h) * 1.05f);
  }
  if (!(size >= 7.0f)) return {};
  WheelCellLabel label;
  label.kind = WheelCellLabel::Kind::Stacked;
  label.font_size = quantise_text_size(size);
  label.angle = in.m + kPi / 2.0f;
  for (std::size_t k = 0; k < in.chars.size(); ++k) {
    const float radius = 0.935f * r - (static_cast<float>(k) + 0.5f) * size * 1.02f;
    label.glyphs.push_back({in.chars[k], polar(wheel.cx, wheel.cy, radius, in.m)});
  }
  return label;
}

float radial_first_size(const LabelInput& in, const WheelLayout& wheel, float largest) {
  // 0.78 of the cell's chord at the middle of the label's radial room.
  return std::min(largest, 0.78f * 2.0f * 0.5925f * wheel.r * std::sin(in.h));
}

void place_radial(WheelCellLabel& label, const LabelInput& in, const WheelLayout& wheel) {
  label.centre = polar(wheel.cx, wheel.cy, 0.935f * wheel.r - label.width / 2.0f, in.m);
  label.angle = in.m + kPi;
}

}  // namespace wheel_detail

// ---- painting helpers ----

namespace {

float bold_width(std::string_view text, float size) {
  return stage_text_size(text, StageFont{size, true}).x;
}

// Text centred on `centre` and turned by `angle` about it. The glyph quads are
// drawn upright and their vertices turned afterwards.
void paint_turned_text(ImDrawList* dl, ImVec2 centre, float size, float angle, Rgba colour,
                       std::string_view text) {
  const StageFont font{size, true};
  const ImVec2 extent = stage_text_size(text, font);
  const int first = dl->VtxBuffer.Size;
  draw_stage_text(dl, {centre.x - extent.x / 2.0f, centre.y - extent.y / 2.0f}, font,
                  straight_colour(colour), text);
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    p = {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
  }
}

void disc(ImDrawList* dl, ImVec2 centre, float radius, Rgba colour) {
  if (radius > 0.0f) dl->AddCircleFilled(centre, radius, straight_colour(colour));
}

// How far each rim ring reaches under the next one: more than the next one's
// soft edge and the flattening of its polygon.
constexpr float kRimOverlap = 2.0f;

void paint_cells(ImDrawList* dl, const WheelLayout& w, const std::vector<Entry>& cells,
                 const std::vector<WheelCellSpan>& spans, double rot,
                 std::optional<std::size_t> blink) {
  Mesh mesh;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Rgba fill = wheel_cell_colours(i, cells.size()).fill;
    if (blink && *blink == i) fill = wheel_blink_colour(fill);
    const ImU32 outer = straight_colour(fill);
    const ImU32 inner = straight_colour(wheel_inner_colour(fill));
    const float s = static_cast<float>(spans[i].start + rot);
    const float width = spans[i].end - spans[i].start;
    const int steps = wheel_cell_steps(width);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int j = 0; j <= steps; ++j) {
      const float a = s + width * static_cast<float>(j) / static_cast<float>(steps);
      mesh.vertices.push_back({polar(w.cx, w.cy, 0.14f * w.r, a), inner});
      mesh.vertices.push_back({polar(w.cx, w.cy, w.r, a), outer});
    }
    for (int j = 0; j < steps; ++j) {
      const std::uint32_t v = base + 2u * static_cast<std::uint32_t>(j);
      mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
  }
  add_mesh(dl, mesh);
}

void paint_label(ImDrawList* dl, const WheelCellLabel& label, Rgba colour) {
  switch (label.kind) {
    case WheelCellLabel::Kind::None:
      break;
    case WheelCellLabel::Kind::Stacked:
      for (const WheelLabelGlyph& g : label.glyphs)
        paint_turned_text(dl, g.centre, label.font_size, label.angle, colour, g.text);
      break;
    case WheelCellLabel::Kind::Radial:
      paint_turned_text(dl, label.centre, label.font_size, label.angle, colour, label.text);
      break;
  }
}

void paint_pointer(ImDrawList* dl, const WheelLayout& w, float kick) {
  const ImVec2 pivot{w.cx, w.cy - 1.15f * w.r};
  auto at = [&](float x, float y) {
    const ImVec2 d = rotated({x * w.r, y * w.r}, kick);
    return ImVec2{pivot.x + d.x, pivot.y + d.y};
  };
  const ImVec2 o0 = at(-0.085f, -0.03f), o1 = at(0.085f, -0.03f), o2 = at(0.0f, 0.215f);
  dl->AddTriangleFilled(o0, o1, o2, straight_colour(kDeepRed));
  dl->AddTriangle(o0, o1, o2, straight_colour(kDeepRed), 1.0f);
  const ImVec2 i0 = at(-0.07f, -0.02f), i1 = at(0.07f, -0.02f), i2 = at(0.0f, 0.19f);
  dl->AddTriangleFilled(i0, i1, i2, straight_colour(kGold));
  dl->AddTriangle(i0, i1, i2, straight_colour(kPaleGold), 2.0f);
  disc(dl, at(0.0f, 0.025f), 0.028f * w.r, kHubRed);
}

// Bit k for lamp k lit.
std::uint32_t lit_lamps(bool spinning, bool highlighted, double now) {
  std::uint32_t lit = 0;
  for (int k = 0; k < 32; ++k)
    if (wheel_light_lit(k, spinning, highlighted, now)) lit |= std::uint32_t{1} << k;
  return lit;
}

void paint_lights(ImDrawList* dl, const WheelLayout& w, std::uint32_t lit) {
  for (int k = 0; k < 32; ++k) {
    const float a = static_cast<float>(k) * 2.0f * kPi / 32.0f - kPi / 2.0f;
    const ImVec2 p = polar(w.cx, w.cy, 1.045f * w.r, a);
    if (lit >> k & 1u) {
      disc(dl, p, 0.034f * w.r, kLampHalo);
      disc(dl, p, 0.02f * w.r, kLampLit);
    } else {
      disc(dl, p, 0.02f * w.r, kWheelLampUnlit);
    }
  }
}

// The layers of the turning part: the ground (cells and dividers) and the
// marks over it (names and studs).
enum class TurningLayers { All, Ground, Marks };

// The turning part's `layers` at `rotation`.
void paint_turning_part(ImDrawList* dl, const WheelLayout& w, const std::vector<Entry>& cells,
                        const std::vector<WheelCellSpan>& spans, double rotation,
                        std::optional<std::size_t> blink, bool big, TurningLayers layers) {
  const double rot = turn_of(rotation);
  if (layers != TurningLayers::Marks) {
    {
      const FlatFill flat(dl);
      paint_cells(dl, w, cells, spans, rot, blink);
    }
    if (cells.size() >= 2) {
      const float thickness = cells.size() > 60 ? 0.8f : 1.8f;
      for (const WheelCellSpan& s : spans) {
        const float a = static_cast<float>(s.start + rot);
        dl->AddLine(polar(w.cx, w.cy, 0.14f * w.r, a), polar(w.cx, w.cy, w.r, a),
                    straight_colour(kWheelDivider), thickness);
      }
    }
  }
  if (layers == TurningLayers::Ground) return;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const WheelCellLabel label =
        wheel_cell_label(cells[i].name, spans[i].start, spans[i].end, rotation, w, big, bold_width);
    paint_label(dl, label, wheel_cell_colours(i, cells.size()).text);
  }
  if (cells.size() >= 2 && cells.size() <= 60) {
    const FlatFill flat(dl);
    for (const WheelCellSpan& s : spans) {
      const ImVec2 p = polar(w.cx, w.cy, 0.975f * w.r, static_cast<float>(s.start + rot));
      disc(dl, p, 0.016f * w.r, kDarkGold);
      disc(dl, {p.x - 1.0f, p.y - 1.0f}, 0.01f * w.r, kPaleGold);
    }
  }
}

// `picture_at`: the angle the picture is made at; `rotation`: the wheel's.
WheelTurningPart turning_part(ImDrawList* dl, const WheelLayout& w, const std::vector<Entry>& cells,
                              const std::vector<WheelCellSpan>& spans, double picture_at,
                              double rotation, bool spinning, std::optional<std::size_t> blink,
                              bool big, std::uint32_t lit, std::function<void(ImDrawList*)> paint) {
  WheelTurningPart part;
  WheelPictureKey& k = part.key;
  k.lit = spinning ? 0 : lit;
  k.names.reserve(cells.size());
  for (const Entry& e : cells) k.names.push_back(e.name);
  k.spans.reserve(2 * spans.size());
  for (const WheelCellSpan& s : spans) k.spans.insert(k.spans.end(), {s.start, s.end});
  k.blink = blink;
  k.spinning = spinning;
  k.rotation = picture_at;
  k.cx = w.cx, k.cy = w.cy, k.r = w.r;
  k.pixel_scale = ImGui::GetIO().DisplayFramebufferScale.x;
  k.big_text = big;
  k.fonts = stage_font_generation();
  const ImVec2 lo = dl->GetClipRectMin(), hi = dl->GetClipRectMax();
  k.clip = {lo.x, lo.y, hi.x, hi.y};
  part.centre = ImVec2(w.cx, w.cy);
  // The hub's opaque disc, short of its soft edge.
  part.hole = std::max(0.0f, 0.215f * w.r - 2.0f);
  if (spinning) {
    // The dividers' soft ends reach a little past the cells.
    part.radius = w.r + 2.0f;
    // The opaque cells, short of the soft edge and the flattening of their
    // outer polygon.
    part.solid = w.r - 2.0f;
  } else {
    // With the rim: its shadow, 0.03 r low, reaches 1.16 r, and its solid
    // rings as far as wheel_cover counts on.
    part.radius = 1.16f * w.r + 2.0f;
    part.solid = 1.11f * w.r - 2.0f;
  }
  part.rotation = rotation;
  part.paint = std::move(paint);
  return part;
}

}  // namespace

// ---- the wheel ----

std::vector<ViewRect> wheel_cover(const StageViewFrame& frame) {
  const WheelLayout w = wheel_layout(frame.area);
  // The rim's solid rings reach to its outermost one's polygon (48 sides
  // at 1.12 r) less half a pixel of soft edge; the radius taken stays a few
  // pixels inside. Two rectangles as a cross in it (corners at 30 and 60
  // degrees) hold 78 % of that disc. A staircase of three would hold 85 %,
  // but it cuts what lies around it into more pieces, and a software
  // renderer pays more for the pieces (their edges cut its tiles) than for
  // the pixels they spare: measured at rest, 3 % more work than the cross.
  const float rho = 1.11f * w.r - 2.0f;
  if (w.r < 1.0f || !(rho > 0.0f)) return {};
  std::vector<ViewRect> cover;
  for (float degrees : {30.0f, 60.0f}) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float hx = rho * std::cos(a), hy = rho * std::sin(a);
    cover.push_back(ViewRect{w.cx - hx, w.cy - hy, w.cx + hx, w.cy + hy});
  }
  return cover;
}

WheelViewClicks paint_wheel_view(ImDrawList* dl, const StageViewFrame& frame, const App& app) {
  WheelViewClicks clicks;
  const WheelLayout w = wheel_layout(frame.area);
  const bool spinning = std::holds_alternative<Spinning>(app.phase);
  const auto& cells = app.wheel.cells;
  const double now = app.now;

  if (w.r >= 1.0f) {
    const ImVec2 c{w.cx, w.cy};
    // Rim: rings, each painted down to a little inside the next one, whose
    // solid part covers the rest; the cells cover the last ring's inside, and
    // the hub the hole in the cells. Software renderers pay for every pixel.
    auto paint_rim = [&](ImDrawList* to) {
      const float under = kRimOverlap;
      const FlatFill flat(to);
      paint_ring(to, {w.cx, w.cy + 0.03f * w.r}, 1.13f * w.r, 1.09f * w.r - under,
                 straight_colour(kWheelShadow));
      paint_ring(to, c, 1.12f * w.r, 1.105f * w.r - under, straight_colour(kDarkGold));
      paint_ring(to, c, 1.105f * w.r, 1.085f * w.r - under, straight_colour(kGold));
      paint_ring(to, c, 1.085f * w.r, 1.005f * w.r - under, straight_colour(kWheelRimRed));
      paint_ring(to, c, 1.005f * w.r, cells.empty() ? 0.0f : w.r - under,
                 straight_colour(kDarkGold));
      if (cells.empty()) disc(to, c, w.r, kWheelEmpty);
    };
    // Over the edge of the cells, whichever way they were drawn.
    auto paint_edge = [&](ImDrawList* to) {
      to->AddCircle(c, w.r, straight_colour(kGold), 0, 3.0f);
    };

    // At rest the picture holds the rim, the edge and the lamps too: then the
    // turning rays around the wheel repaint one picture, not every ring and
    // lamp over them.
    const bool rim_in_picture = !spinning && !cells.empty();
    const std::uint32_t lit = lit_lamps(spinning, app.wheel.highlighted_cell.has_value(), now);
    if (!rim_in_picture) paint_rim(dl);
    if (!cells.empty()) {
      const auto spans = wheel_cell_spans(cells);
      std::optional<std::size_t> blink;
      if (app.wheel.highlighted_cell && *app.wheel.highlighted_cell < cells.size() &&
          std::sin(5.0 * now) > 0.0)
        blink = app.wheel.highlighted_cell;
      const bool big = app.data.big_text;
      const double rotation = app.wheel.rotation;
      // A spin's picture is made where the wheel will stop: turned back by
      // less and less, it ends texel on pixel, with no jump to the picture at
      // rest.
      const auto* show = std::get_if<Spinning>(&app.phase);
      const double picture_at = show ? show->to_angle : rotation;
      const TurningLayers in_picture = spinning ? TurningLayers::Ground : TurningLayers::All;
      auto paint_picture = [&](ImDrawList* to) {
        if (rim_in_picture) paint_rim(to);
        paint_turning_part(to, w, cells, spans, picture_at, blink, big, in_picture);
        if (rim_in_picture) {
          paint_edge(to);
          const FlatFill flat(to);
          paint_lights(to, w, lit);
        }
      };
      const WheelPicturePainter painter = renderer_services().wheel_picture_painter;
      if (painter && painter(dl, turning_part(dl, w, cells, spans, picture_at, rotation, spinning,
                                              blink, big, lit, paint_picture))) {
        if (in_picture == TurningLayers::Ground)
          paint_turning_part(dl, w, cells, spans, rotation, blink, big, TurningLayers::Marks);
      } else {
        if (rim_in_picture) paint_rim(dl);
        paint_turning_part(dl, w, cells, spans, rotation, blink, big, TurningLayers::All);
        if (rim_in_picture) {
          paint_edge(dl);
          const FlatFill flat(dl);
          paint_lights(dl, w, lit);
        }
      }
    }
    if (!rim_in_picture) paint_edge(dl);

    {
      const FlatFill flat(dl);
      if (!rim_in_picture) paint_lights(dl, w, lit);
      // Hub and pointer.
      disc(dl, c, 0.215f * w.r, kDarkGold);
      disc(dl, c, 0.205f * w.r, kGold);
      disc(dl, c, 0.175f * w.r, kHubRed);
    }
    paint_pointer(dl, w, wheel_pointer_kick(now, app.wheel.last_tick_at));
    paint_text_centred(dl, c,
                       StageFont{quantise_text_size((spinning ? 0.17f : 0.135f) * w.r), true},
                       kCream, spinning ? "轉" : "開始");

    // With many thin cells the name under the pointer is hard to read: repeat
    // it in a box below the hub.
    if (spinning && cells.size() > 24) {
      const float bw = 1.25f * w.r, bh = 0.3f * w.r;
      const ImVec2 bc{w.cx, w.cy + 0.56f * w.r};
      const ImVec2 b0{bc.x - bw / 2.0f, bc.y - bh / 2.0f}, b1{bc.x + bw / 2.0f, bc.y + bh / 2.0f};
      const float rounding = std::clamp(std::round(0.06f * w.r), 0.0f, 255.0f);
      dl->AddRectFilled(b0, b1, straight_colour(kNameCard), rounding);
      dl->AddRect(b0, b1, straight_colour(kGold), rounding, 0, 2.5f);
      const std::string name =
          truncate_chars(cells[pointer_cell(cells, app.wheel.rotation)].name, 12);
      paint_text_centred(dl, bc, fit_text_size(name, 0.2f * w.r, 0.9f * bw), kPaleGold, name);
    }

    // The hub works like the start button.
    const float side = 0.4f * w.r;
    ImGui::SetCursorScreenPos({w.cx - side / 2.0f, w.cy - side / 2.0f});
    if (ImGui::InvisibleButton("wheel_hub", {side, side})) clicks.start_press = true;
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }

  if (!spinning && app.derived.pot.size() > kMaxWheelCells) {
    const std::string note = wheel_sample_note(app.derived.pot.size());
    const StageFont font{13.0f, true};
    const float h = stage_text_size(note, font).y;
    paint_text(dl, {frame.stage.x0 + 12.0f, frame.stage.y1 - frame.band - 8.0f - h}, font, kGold,
               note);
  }
  return clicks;
}

}  // namespace kv
