// The result overlay. Sections: actions and texts; layout; the winner grid;
// input; painting.
#include "stage/overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/app.h"
#include "model/pot.h"
#include "model/text_util.h"
#include "stage/celebration_paint.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/stage_frame.h"

namespace kv {

namespace {

ImVec2 min_of(const ViewRect& r) { return ImVec2(r.x0, r.y0); }
ImVec2 max_of(const ViewRect& r) { return ImVec2(r.x1, r.y1); }

ViewRect inset(const ViewRect& r, float d) {
  return ViewRect{r.x0 + d, r.y0 + d, r.x1 - d, r.y1 - d};
}

float radius_points(float r) { return std::clamp(std::round(r), 0.0f, 255.0f); }

}  // namespace

// ---- actions and texts ----
OverlayAction overlay_action_for_label(std::string_view label) {
  if (label == "收起") return OverlayAction::Close;
  if (label == "再抽一次") return OverlayAction::DrawAgain;
  return OverlayAction::Redraw;
}

bool overlay_visible(const DrawPhase& phase, double now) {
  const auto* r = std::get_if<ResultsShown>(&phase);
  return r && now >= r->since;
}

std::vector<std::string> press_winners(const std::vector<DrawRecord>& records,
                                       const std::vector<std::size_t>& press_records) {
  std::vector<std::string> out;
  for (std::size_t i : press_records)
    if (i < records.size()) out.push_back(truncate_chars(records[i].winner, kStageTextChars));
  return out;
}

std::string overlay_title(const std::string& prize_name, const std::string& prize_text,
                          bool no_repeat, std::size_t winners, const std::string& list_name) {
  if (!prize_name.empty())
    return trimmed_copy("恭喜　" + truncate_chars(prize_name, kRankNameChars) + "　" +
                        truncate_chars(prize_text, kPrizeTextChars));
  if (no_repeat || winners >= 2) return "恭喜中獎";
  return truncate_chars(list_name, kListNameChars) + "，就決定是";
}

std::vector<std::string> overlay_button_labels(std::size_t winners, bool has_prize, bool no_repeat,
                                               bool portrait) {
  std::vector<std::string> labels{"再抽一次"};
  if (winners == 1) {
    if (has_prize || no_repeat)
      labels.push_back("不在場，補抽");
    else
      labels.push_back(portrait ? "換一個" : "不要這個，重抽");
  }
  labels.push_back("收起");
  return labels;
}

// ---- layout ----
float overlay_pop_scale(float e) {
  const float p = std::min(e / 0.45f, 1.0f);
  const float q = p - 1.0f;
  return std::max(1.0f + 1.4f * q * q + 2.4f * q * q * q, 0.05f);
}

OverlayLayout overlay_layout(const ViewRect& stage, float e, std::size_t winners, bool has_prize,
                             bool no_repeat) {
  OverlayLayout l;
  l.stage = stage;
  l.e = e;
  l.winners = winners;
  const float W = stage.width(), H = stage.height();
  l.portrait = H > 1.1f * W;
  l.p = std::clamp(e / 0.45f, 0.0f, 1.0f);
  const float scale = overlay_pop_scale(e);

  float fw = l.portrait ? 0.94f : 0.88f, fh = 0.92f;
  if (H >= 480.0f) {
    if (winners >= 2)
      fh = 0.82f;
    else
      fh = l.portrait ? 0.52f : 0.62f;
  }
  const float full_w = std::min(fw * W, 1500.0f), full_h = std::min(fh * H, 1000.0f);
  const float cw = full_w * scale, ch = full_h * scale;
  const float cx = (stage.x0 + stage.x1) / 2.0f, cy = (stage.y0 + stage.y1) / 2.0f;
  l.card = ViewRect{cx - cw / 2.0f, cy - ch / 2.0f, cx + cw / 2.0f, cy + ch / 2.0f};
  l.u = std::min(full_w, full_h) * scale / 100.0f;
  l.dim_alpha = static_cast<int>(std::min(4.0f * e, 1.0f) * 150.0f);
  if (l.dim_alpha < 0) l.dim_alpha = 0;

  const float u = l.u;
  const bool single = winners == 1;
  l.content = l.p >= 0.55f;
  l.title_max = (single ? 13.0f : 9.0f) * u;
  l.title_centre = ImVec2(cx, l.card.y0 + (single ? 19.0f : 13.0f) * u);
  const float margin = (single ? 22.0f : 18.0f) * u + (l.portrait ? 7.0f * u : 0.0f);
  l.content_box = ViewRect{l.card.x0 + 7.0f * u, l.title_centre.y + 0.75f * l.title_max,
                           l.card.x1 - 7.0f * u, l.card.y1 - margin};

  if (e > 0.35f) {
    l.labels = overlay_button_labels(winners, has_prize, no_repeat, l.portrait);
    const float short_side = std::min(cw, ch);
    const float bw = std::min(l.portrait ? (0.88f * cw - 16.0f) / 3.0f : 0.26f * cw, 260.0f);
    const float gap = l.portrait ? 8.0f : 14.0f;
    const float bh = std::clamp(0.11f * short_side, 34.0f, 66.0f);
    const float by = l.card.y1 - (l.portrait ? 0.115f : 0.045f) * short_side - 0.85f * bh;
    const auto k = static_cast<float>(l.labels.size());
    float x = cx - (k * bw + (k - 1.0f) * gap) / 2.0f;
    for (std::size_t i = 0; i < l.labels.size(); ++i) {
      l.buttons.push_back(ViewRect{x, by - bh / 2.0f, x + bw, by + bh / 2.0f});
      x += bw + gap;
    }
  }
  l.particle_opacity = std::clamp(1.2f - e, 0.0f, 1.0f);
  return l;
}

// ---- the winner grid ----
float name_width_em(std::string_view name) {
  float w = 0.0f;
  for (char32_t c : utf8_to_u32(name)) w += c >= 0x2E80 ? 1.0f : 0.6f;
  return w;
}

WinnerGrid winner_grid(const std::vector<std::string>& names, float width, float height, float u) {
  WinnerGrid g;
  const std::size_t n = names.size();
  if (n == 0) return g;
  float m = 0.0f;
  for (const std::string& name : names) m = std::max(m, name_width_em(name));
  m = std::min(m, 14.0f);
  float best = -1.0f;
  for (std::size_t c = 1; c <= std::min<std::size_t>(n, 20); ++c) {
    const std::size_t rows = (n + c - 1) / c;
    float size = 0.66f * height / static_cast<float>(rows);
    // Names without any character leave the width unbounded.
    if (m > 0.0f) size = std::min(size, 0.84f * (width / static_cast<float>(c)) / m);
    if (size > best) {
      best = size;
      g.columns = c;
      g.rows = rows;
    }
  }
  g.size = std::min(best, 16.0f * u);
  g.cell_w = width / static_cast<float>(g.columns);
  g.cell_h = height / static_cast<float>(g.rows);
  return g;
}

ViewRect winner_plate(const WinnerGrid& grid, const ViewRect& box, std::size_t i, std::size_t n) {
  const std::size_t row = i / grid.columns, col = i % grid.columns;
  const std::size_t in_row = std::min(grid.columns, n - row * grid.columns);
  const float row_x0 = box.x0 + (box.width() - static_cast<float>(in_row) * grid.cell_w) / 2.0f;
  const float cx = row_x0 + (static_cast<float>(col) + 0.5f) * grid.cell_w;
  const float cy = box.y0 + (static_cast<float>(row) + 0.5f) * grid.cell_h;
  const float w = 0.95f * grid.cell_w;
  const float h = std::min(1.45f * grid.size, 0.92f * grid.cell_h);
  return ViewRect{cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f};
}

float winner_fade(float e, std::size_t i) {
  return std::clamp((e - 0.35f - 0.05f * static_cast<float>(i)) / 0.15f, 0.0f, 1.0f);
}

// ---- input ----
OverlayInput register_overlay_input(const OverlayLayout& layout) {
  OverlayInput in;
  in.hovered.assign(layout.buttons.size(), false);
  ImGui::PushID("res");
  for (std::size_t k = 0; k < layout.buttons.size(); ++k) {
    const ViewRect& b = layout.buttons[k];
    ImGui::PushID(static_cast<int>(k));
    ImGui::SetCursorScreenPos(min_of(b));
    const bool clicked = ImGui::InvisibleButton(
        "##button", ImVec2(std::max(b.width(), 1.0f), std::max(b.height(), 1.0f)));
    in.hovered[k] = ImGui::IsItemHovered();
    if (in.hovered[k]) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (clicked && !in.clicked) in.clicked = overlay_action_for_label(layout.labels[k]);
    ImGui::PopID();
  }
  ImGui::PopID();
  const ViewRect& s = layout.stage;
  ImGui::SetCursorScreenPos(min_of(s));
  ImGui::InvisibleButton("overlay_shield",
                         ImVec2(std::max(s.width(), 1.0f), std::max(s.height(), 1.0f)));
  return in;
}

// ---- painting ----
namespace {

void paint_card(ImDrawList* dl, const OverlayLayout& l) {
  const float u = l.u;
  const ViewRect& c = l.card;
  std::optional<FlatFill> flat(std::in_place, dl);
  // The two outer layers as frames reaching well under the next layer, whose
  // solid part covers the rest.
  paint_rounded_frame(dl, min_of(c), max_of(c), radius_points(4.0f * u), straight_colour(kDarkGold),
                      1.5f * 0.8f * u + 3.0f);
  ViewRect r = inset(c, 0.8f * u);
  paint_rounded_frame(dl, min_of(r), max_of(r), radius_points(3.6f * u), straight_colour(kGold),
                      1.5f * 1.4f * u + 3.0f);
  // The body: its soft edge as a frame reaching under its middle, painted
  // opaque without blending.
  r = inset(c, 2.2f * u);
  paint_opaque_rounded_rect(dl, min_of(r), max_of(r), radius_points(3.0f * u),
                            straight_colour(kCardBody));
  flat.reset();
  r = inset(c, 4.4f * u);
  dl->AddRect(min_of(r), max_of(r), straight_colour(kGold), radius_points(2.0f * u), 0, 1.5f);
  flat.emplace(dl);
  Mesh discs;
  const float d = 7.5f * u;
  const ImVec2 corners[4] = {
      {c.x0 + d, c.y0 + d}, {c.x1 - d, c.y0 + d}, {c.x0 + d, c.y1 - d}, {c.x1 - d, c.y1 - d}};
  for (ImVec2 p : corners) mesh_add_disc(discs, p, 3.6f * u, 3.6f * u, kGold);
  add_mesh(dl, discs);
  const float half = 1.2f * u;
  for (ImVec2 p : corners)
    dl->AddRectFilled(ImVec2(p.x - half, p.y - half), ImVec2(p.x + half, p.y + half),
                      straight_colour(kCardCornerSquare));
}

// The dim over the stage, made by darkening the colours of everything
// painted under it instead of blending a black layer over the whole stage: a
// software renderer pays for every pixel of such a layer. The pixels are the
// same to within rounding: every layer of the stage blends linearly over the
// one before, and the glow at the bottom is opaque, so darkening each layer's
// colour darkens the result as much. Under the card's body nothing shows
// either way.
void dim_painted(ImDrawList* dl, int first_vertex, int alpha) {
  if (alpha <= 0) return;
  const unsigned keep = 255u - static_cast<unsigned>(std::min(alpha, 255));
  auto dark = [&](ImU32 c, int shift) {
    return ((((c >> shift) & 0xFFu) * keep + 127u) / 255u) << shift;
  };
  for (int i = std::max(first_vertex, 0); i < dl->VtxBuffer.Size; ++i) {
    ImU32& c = dl->VtxBuffer[i].col;
    c = (c & IM_COL32_A_MASK) | dark(c, IM_COL32_R_SHIFT) | dark(c, IM_COL32_G_SHIFT) |
        dark(c, IM_COL32_B_SHIFT);
  }
}

// A long single name wrapped at the largest size that fits the box. Finding
// that size lays the name out up to some thirty times, and the box stays the
// same once the card has popped in: the block of the last frame is kept and
// used again while the name, the box and the fonts are unchanged.
struct FittedName {
  std::string name;
  float width = -1.0f, height = -1.0f;
  std::size_t fonts = 0;
  StageFont font;
  WrappedText text;
};

const FittedName& fitted_name(const std::string& name, float w, float h) {
  static FittedName last;  // the GUI thread's alone
  const std::size_t fonts = stage_font_generation();
  if (last.width == w && last.height == h && last.fonts == fonts && last.name == name) return last;
  float size = 0.42f * h;
  StageFont font{quantise_text_size(size), true};
  WrappedText text = wrap_stage_text(name, font, w);
  while (text.height > h && size >= 14.0f) {
    size *= 0.9f;
    font.size = quantise_text_size(size);
    text = wrap_stage_text(name, font, w);
  }
  last = FittedName{name, w, h, fonts, font, std::move(text)};
  return last;
}

// An outlined text of the card, laid out for one frame of its layout.
struct CardText {
  std::string text;
  ImVec2 at;  // its centre
  StageFont font;
  Rgba colour, outline_colour;
  float outline = 0.0f;
  OutlinedText laid_out() const {
    return outlined_text_at(at.x, at.y, true, text, font, colour, outline_colour, outline);
  }
};

// The card's outlined texts in layout `l`: the title, and a single winner's
// name short enough to stand on one line.
std::vector<CardText> card_texts(const OverlayLayout& l, const App& app) {
  std::vector<CardText> out;
  const DrawList* list = current_list(app.data);
  const bool no_repeat = list && list->no_repeat;
  const std::vector<std::string> names = press_winners(app.data.records, app.press.records);
  std::string title = overlay_title(app.press.prize_name, app.press.prize_text, no_repeat,
                                    names.size(), list ? list->name : std::string());
  const StageFont title_font = fit_text_size(title, l.title_max, 0.8f * l.card.width());
  out.push_back(
      CardText{std::move(title), l.title_centre, title_font, kPaleGold, kDeepRed, 0.25f * l.u});
  if (names.size() != 1) return out;
  const std::string& name = names.front();
  const ViewRect& box = l.content_box;
  const float w = box.width(), h = box.height();
  const float mid_x = (box.x0 + box.x1) / 2.0f, mid_y = (box.y0 + box.y1) / 2.0f;
  if (char_count(name) > (l.portrait ? 6u : 12u)) return out;  // wrapped, not outlined
  const StageFont font =
      fit_text_size(name, 0.8f * h * (app.data.big_text ? 1.0f : 0.92f), 0.94f * w);
  float y = mid_y;
  if (l.e > 0.5f) {
    // The bob goes by whole pixels: the outlined name is then one picture
    // moved, not rendered anew each frame (its glyphs snap to pixels anyway).
    const float ps = ImGui::GetIO().DisplayFramebufferScale.y > 0.0f
                         ? ImGui::GetIO().DisplayFramebufferScale.y
                         : 1.0f;
    y += std::round(0.008f * h * std::sin(5.0f * l.e) * ps) / ps;
  }
  out.push_back(CardText{name, ImVec2(mid_x, y), font, kWhite, kWinnerOutline, 0.6f * l.u});
  return out;
}

// The layout of the same card standing still, where its pop-in is over.
OverlayLayout still_layout(const OverlayLayout& l) {
  constexpr float kPoppedIn = 0.45f;  // overlay_pop_scale gives exactly 1 from here on
  return overlay_layout(l.stage, std::max(l.e, kPoppedIn), l.winners, false, false);
}

// A long single name wrapped to fit the content box.
void paint_long_name(ImDrawList* dl, const OverlayLayout& l, const std::string& name) {
  const ViewRect& box = l.content_box;
  const float mid_x = (box.x0 + box.x1) / 2.0f, mid_y = (box.y0 + box.y1) / 2.0f;
  const FittedName& fitted = fitted_name(name, box.width(), box.height());
  paint_wrapped_centred(dl, fitted.text, mid_x, mid_y - fitted.text.height / 2.0f, fitted.font,
                        kWhite);
}

void paint_winner_grid(ImDrawList* dl, const OverlayLayout& l,
                       const std::vector<std::string>& names) {
  const ViewRect& box = l.content_box;
  const WinnerGrid grid = winner_grid(names, box.width(), box.height(), l.u);
  const float corner = radius_points(1.5f * l.u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const float a = winner_fade(l.e, i);
    if (a <= 0.0f) continue;
    const ViewRect plate = winner_plate(grid, box, i, names.size());
    dl->AddRectFilled(min_of(plate), max_of(plate), straight_colour(premultiply(kWinnerPlate, a)),
                      corner);
    const std::string shown = truncate_chars(names[i], 14);
    const StageFont font = fit_text_size(shown, grid.size, 0.94f * plate.width());
    paint_text_centred(dl, ImVec2((plate.x0 + plate.x1) / 2.0f, (plate.y0 + plate.y1) / 2.0f), font,
                       premultiply(kNameOnLight, a), shown);
  }
}

// The celebration's mesh in front of the card, its alpha scaled by `opacity`.
void paint_faded_particles(ImDrawList* dl, const Mesh& particles, float opacity) {
  const FlatFill flat(dl);
  if (opacity >= 1.0f) {
    add_mesh(dl, particles);
    return;
  }
  static thread_local Mesh mesh;  // reused across frames
  mesh = particles;
  for (MeshVertex& v : mesh.vertices) {
    const auto alpha = static_cast<float>((v.colour >> IM_COL32_A_SHIFT) & 0xFF) * opacity;
    v.colour = (v.colour & ~IM_COL32_A_MASK) |
               (static_cast<ImU32>(std::lround(alpha)) << IM_COL32_A_SHIFT);
  }
  add_mesh(dl, mesh);
}

}  // namespace

ViewRect overlay_cover(const OverlayLayout& l) {
  // The body (see paint_card) inside its rounded corners.
  return inset(l.card, 2.2f * l.u + radius_points(3.0f * l.u) + 1.0f);
}

void prepare_overlay_texts(ImDrawList* dl, const OverlayLayout& layout, const App& app) {
  for (const CardText& t : card_texts(still_layout(layout), app))
    prepare_outlined_text(dl, t.laid_out());
}

bool overlay_repaints_particles_opaque(const OverlayLayout& l) {
  return l.particle_opacity >= 1.0f;
}

void paint_overlay(ImDrawList* dl, int stage_first_vertex, const OverlayLayout& l,
                   const OverlayInput& input, const App& app, const Mesh& particles) {
  const ViewRect& s = l.stage;
  // The card is opaque: what the rays would paint under its solid middle is
  // never seen, and a software renderer pays for it all the same. The rays
  // start on the largest circle inside the card and leave out the body's
  // rectangle (overlay_cover) too: a wide card hides much of them outside
  // that circle.
  const float hidden_x = 0.5f * l.card.width() - 2.0f, hidden_y = 0.5f * l.card.height() - 2.0f;
  dim_painted(dl, stage_first_vertex, l.dim_alpha);
  const int rays_first_cmd = dl->CmdBuffer.Size - 1;
  std::optional<FlatFill> flat(std::in_place, dl);

  // Rays behind the card, from the edge of the largest circle inside it; the
  // cut edge gets the colour the whole ray has there.
  const ImVec2 c((l.card.x0 + l.card.x1) / 2.0f, (l.card.y0 + l.card.y1) / 2.0f);
  const float reach = 0.5f * std::hypot(s.width(), s.height());
  const float from = std::clamp(std::min(hidden_x, hidden_y), 0.0f, reach);
  Mesh rays;
  const ImU32 warm = straight_colour(kOverlayRay);
  const float warm_alpha = static_cast<float>((warm >> IM_COL32_A_SHIFT) & 0xFF);
  const ImU32 cut =
      transparent_of(warm) |
      (static_cast<ImU32>(std::lround(warm_alpha * (1.0f - from / reach))) << IM_COL32_A_SHIFT);
  for (int k = 0; k < 20; ++k) {
    const float a = static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / 20.0f + 0.25f * l.e;
    const auto base = static_cast<std::uint32_t>(rays.vertices.size());
    const ImVec2 d0(std::cos(a), std::sin(a)), d1(std::cos(a + 0.14f), std::sin(a + 0.14f));
    if (from > 0.0f) {
      rays.vertices.push_back({ImVec2(c.x + from * d0.x, c.y + from * d0.y), cut});
      rays.vertices.push_back(
          {ImVec2(c.x + reach * d0.x, c.y + reach * d0.y), transparent_of(warm)});
      rays.vertices.push_back(
          {ImVec2(c.x + reach * d1.x, c.y + reach * d1.y), transparent_of(warm)});
      rays.vertices.push_back({ImVec2(c.x + from * d1.x, c.y + from * d1.y), cut});
      rays.indices.insert(rays.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
      rays.vertices.push_back({c, warm});
      rays.vertices.push_back(
          {ImVec2(c.x + reach * d0.x, c.y + reach * d0.y), transparent_of(warm)});
      rays.vertices.push_back(
          {ImVec2(c.x + reach * d1.x, c.y + reach * d1.y), transparent_of(warm)});
      rays.indices.insert(rays.indices.end(), {base, base + 1, base + 2});
    }
  }
  add_mesh(dl, rays);
  flat.reset();
  const ViewRect cover = overlay_cover(l);
  leave_out_of_commands(dl, rays_first_cmd, ImVec4(cover.x0, cover.y0, cover.x1, cover.y1));

  paint_card(dl, l);

  if (l.content) {
    // While the card still scales, its outlined texts are their finished
    // pictures scaled with it (see draw_outlined_text_scaled). The texts are
    // fitted to this frame's card only where a picture cannot be drawn: a
    // size fitted anew each frame loads its glyphs anew.
    const float scale = overlay_pop_scale(l.e);
    const bool scaling = scale != 1.0f;
    const std::vector<CardText> still = card_texts(scaling ? still_layout(l) : l, app);
    std::vector<CardText> texts;
    const ImVec2 centre((l.stage.x0 + l.stage.x1) / 2.0f, (l.stage.y0 + l.stage.y1) / 2.0f);
    for (std::size_t i = 0; i < still.size(); ++i) {
      if (scaling && draw_outlined_text_scaled(dl, still[i].laid_out(), centre, scale)) continue;
      if (scaling && texts.empty()) texts = card_texts(l, app);
      const CardText& t = scaling ? texts[i] : still[i];
      paint_outlined_text(dl, t.at.x, t.at.y, true, t.text, t.font, t.colour, t.outline_colour,
                          t.outline);
    }
    const std::vector<std::string> names = press_winners(app.data.records, app.press.records);
    if (names.size() == 1 && still.size() == 1)
      paint_long_name(dl, l, names.front());
    else if (names.size() >= 2)
      paint_winner_grid(dl, l, names);
  } else {
    prepare_overlay_texts(dl, l, app);
  }

  for (std::size_t k = 0; k < l.buttons.size(); ++k) {
    const bool hovered = k < input.hovered.size() && input.hovered[k];
    paint_stage_button(dl, min_of(l.buttons[k]), max_of(l.buttons[k]), l.labels[k], hovered,
                       app.now);
  }

  if (l.particle_opacity > 0.0f) paint_faded_particles(dl, particles, l.particle_opacity);
}

}  // namespace kv
