// The stage frame. Sections: layout; texts; wrapped text; background and
// lanterns; title; buttons and status line; the card between draws; notice.
#include "stage/stage_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/app.h"
#include "model/pot.h"
#include "stage/paint.h"
#include "stage/palette.h"

namespace kv {

// The lanterns swing by up to this angle.
constexpr float kLanternSwing = 0.06f;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
const char* const kSeparator = "　｜　";

// Example: cx 100, cy 50, w 40, h 20 gives {80, 40, 120, 60}.
ViewRect rect_centred(float cx, float cy, float w, float h) {
  return ViewRect{cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f};
}

ImVec2 min_of(const ViewRect& r) { return ImVec2(r.x0, r.y0); }
ImVec2 max_of(const ViewRect& r) { return ImVec2(r.x1, r.y1); }

// Each channel is rounded from x + (y − x)·f, so f = 0.5 between 0 and 255 gives 127.5, rounded to
// 128. Alpha is always 255. The lantern body clamps f to [0, 1], which keeps every channel within
// 0..255.
ImU32 lerp_colour(Rgba a, Rgba b, float f) {
  auto ch = [f](std::uint8_t x, std::uint8_t y) {
    return static_cast<int>(std::lround(x + (static_cast<float>(y) - x) * f));
  };
  return straight_colour(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255);
}

// A clickable area with a fixed id; reports hover (with the hand cursor) and
// a click.
struct Hit {
  bool hovered = false;
  bool clicked = false;
};
// The invisible button is placed at the rect's top-left corner. Its size is held to at least 1 ×
// 1, because ImGui rejects a zero-sized button. Each caller passes its own id, so the two stage
// buttons never share ImGui state.
Hit hit_area(const char* id, const ViewRect& r) {
  ImGui::SetCursorScreenPos(min_of(r));
  Hit h;
  h.clicked =
      ImGui::InvisibleButton(id, ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)));
  h.hovered = ImGui::IsItemHovered();
  if (h.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return h;
}

}  // namespace

// ---- layout ----
StageViewFrame StageLayout::view_frame() const {
  // The stage rectangle, the area left for the wheel or machine, the button band and the
  // side-column flag, copied into one StageViewFrame.
  StageViewFrame f;
  f.stage = stage;
  f.area = area;
  f.band = band;
  f.side_column = side_column;
  return f;
}

// Example, a 1280 × 720 desktop stage: band = clamp(82.8) = 82.8 and title_size = 54. The start
// button is 435.2 × 46.4, centred 49.7 above the bottom. The reveal button is 217.6 wide and
// starts 14 to the start button's right. Its right edge, 1089.2, stays inside 1274, so there is no
// squeeze.
StageLayout stage_layout(const ViewRect& stage, bool mobile, bool reveal_offered) {
  StageLayout l;
  l.stage = stage;
  const float W = stage.width(), H = stage.height();
  l.cx = (stage.x0 + stage.x1) / 2.0f;
  l.mobile = mobile;
  // Side column only on mobile and only when the stage is more than 1.15 times as wide as it is
  // high.
  l.side_column = mobile && W > 1.15f * H;
  l.portrait = H > 1.1f * W;
  l.band = std::clamp(0.115f * H, 64.0f, 110.0f);
  l.title_size = std::clamp(0.075f * H, 26.0f, 80.0f);
  l.column =
      ViewRect{stage.x1 - std::clamp(0.27f * W, 170.0f, 320.0f), stage.y0, stage.x1, stage.y1};
  l.glow_centre = ImVec2(l.cx, stage.y0 + 0.48f * H);
  l.glow_radius = 0.56f * std::hypot(W, H);

  // In the side column, the reveal button's bottom sits 10 points above the start button's top,
  // which is at y1 − 122.
  if (l.side_column) {
    const float w = l.column.width() - 24.0f;
    const float mid = (l.column.x0 + l.column.x1) / 2.0f;
    l.start_button = rect_centred(mid, stage.y1 - 96.0f, w, 52.0f);
    l.reveal_button =
        ViewRect{mid - w / 2.0f, stage.y1 - 184.0f, mid + w / 2.0f, stage.y1 - 132.0f};
  } else {
    const float w = std::clamp(0.34f * W, 200.0f, 460.0f);
    const float h = 0.56f * l.band;
    l.start_button = rect_centred(l.cx, stage.y1 - 0.6f * l.band, w, h);
    l.reveal_button = ViewRect{l.start_button.x1 + 14.0f, l.start_button.y0,
                               l.start_button.x1 + 14.0f + w / 2.0f, l.start_button.y1};
    // Squeeze example, a 390-wide stage: start ends at 295 and reveal at 409, past 384. Each
    // button becomes (390 − 36) / 2 = 177 wide, giving 12 + 177 + 12 + 177 + 12 = 390.
    if (reveal_offered && l.reveal_button.x1 > stage.x1 - 6.0f) {
      const float shared = (W - 36.0f) / 2.0f;
      l.start_button.x0 = stage.x0 + 12.0f;
      l.start_button.x1 = l.start_button.x0 + shared;
      l.reveal_button.x0 = l.start_button.x1 + 12.0f;
      l.reveal_button.x1 = l.reveal_button.x0 + shared;
    }
  }
  // The column's left edge is passed only in the side-column layout, so that the wheel's area
  // stays left of the column.
  l.area = stage_view_area(stage, l.title_size, l.band,
                           l.side_column ? std::optional<float>(l.column.x0) : std::nullopt);
  return l;
}

// Example: with one draw remaining it returns false even while a press runs.
bool reveal_all_offered(const DrawPhase& phase, std::size_t remaining, bool rush) {
  return remaining >= 2 && !rush && !std::holds_alternative<Idle>(phase);
}

// ---- texts ----
std::string start_button_label(const DrawPhase& phase, bool machine_mode) {
  if (std::holds_alternative<Spinning>(phase)) return "直接揭曉";
  if (std::holds_alternative<Waiting>(phase)) return "下一位…";
  return machine_mode ? "開始抽獎！" : "開始轉！";
}

// Empty when there is no current list; paint_stage_title then paints nothing. The prize text is
// trimmed before it is cut, so leading blanks don't use up kPrizeTextChars.
std::string stage_title_text(const SaveData& data) {
  const DrawList* list = current_list(data);
  if (!list) return {};
  const std::string name = truncate_chars(list->name, kListNameChars);
  std::optional<PrizeStatus> prize = current_prize_status(data);
  if (!prize) return name;
  return trimmed_copy(name + "　" + truncate_chars(prize->name, kRankNameChars) + "　" +
                      truncate_chars(trimmed_copy(prize->prize), kPrizeTextChars));
}

// The pot count always comes first, and the side-column layout relies on that. The whole-prize
// note needs a current prize and takes precedence over the per-press count. Example: a pot of 12,
// a prize with 3 open and per_press 2 on desktop gives four parts.
std::vector<std::string> status_line_parts(const SaveData& data, std::size_t pot_size,
                                           bool desktop) {
  std::vector<std::string> parts;
  parts.push_back("籤筒 " + std::to_string(pot_size) + " 筆");
  const DrawList* list = current_list(data);
  std::optional<PrizeStatus> prize = current_prize_status(data);
  if (prize)
    parts.push_back(kSeparator + truncate_chars(prize->name, kRankNameChars) + " 還有 " +
                    std::to_string(prize->open) + " 份");
  if (list && list->whole_prize && prize)
    parts.push_back(std::string(kSeparator) + "一次抽完這個名次");
  else if (list && list->per_press > 1)
    parts.push_back(kSeparator + std::string("一次抽 ") + std::to_string(list->per_press) + " 位");
  if (desktop) parts.push_back(std::string(kSeparator) + "按空白鍵也可以");
  return parts;
}

// Only while Waiting and unrushed, and never on a machine list.
std::optional<std::string> between_draws_winner(const App& app) {
  if (!std::holds_alternative<Waiting>(app.phase) || app.press.rush) return std::nullopt;
  const DrawList* list = current_list(app.data);
  if (list && list->mode == ListMode::Machine) return std::nullopt;
  // press.records holds indices into data.records. An empty press, or an index at or past the end,
  // yields no card rather than a read out of range.
  if (app.press.records.empty() || app.press.records.back() >= app.data.records.size())
    return std::nullopt;
  return truncate_chars(app.data.records[app.press.records.back()].winner, kStageTextChars);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at the same place forever, so the text is returned unchanged.
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // The search resumes after the inserted text, so a `to` containing `from` is not replaced
    // again. For example, "a" → "aa" in "a" gives "aa".
    at += to.size();
  }
  return text;
}

// ---- wrapped text ----
WrappedText wrap_stage_text(std::string_view text, StageFont font, float width) {
  // The line height is the y of the measured empty string at this font.
  const float line_height = stage_text_size("", font).y;
  return wrap_text_with(text, width, line_height,
                        [&](std::string_view s) { return stage_text_size(s, font).x; });
}

void paint_wrapped_centred(ImDrawList* dl, const WrappedText& text, float centre_x, float top,
                           StageFont font, Rgba colour) {
  // One sampler scope covers every line. widths[i] belongs to lines[i] because wrap_text_with
  // pushes both together.
  const UnfilteredText unfiltered(dl);
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    paint_text(
        dl,
        ImVec2(centre_x - text.widths[i] / 2.0f, top + text.line_height * static_cast<float>(i)),
        font, colour, text.lines[i]);
  }
}

// ---- background and lanterns ----
// The glow (rings of a polygon around the glow centre) with the turning rays
// blended over it, as one opaque mesh: every pixel of the stage is painted
// once a frame, without blending, instead of a glow and a translucent layer
// of rays over half of it. The polygon has 36 sides and turns with the rays,
// so that every other sector is one ray and its far edge the polygon's: the
// glow is radial, its turn shows nowhere. Along a sector the glow and the
// ray's fading are both linear, so the colours between the rings are the two
// blended to within a fraction of a step.
void paint_stage_background(ImDrawList* dl, const StageLayout& layout, double now) {
  const ImVec2 c = layout.glow_centre;
  const float R = layout.glow_radius;
  constexpr int kSectors = 36;  // 18 rays and the gaps between them
  constexpr float kSector = kTwoPi / kSectors;
  const float radii[3] = {0.33f * R, 0.66f * R, R};
  // The turn is taken modulo 2π in double before the cast, so it keeps its precision as `now`
  // grows. At 0.05 rad/s a full turn takes about 126 s.
  const auto turn = static_cast<float>(std::fmod(0.05 * now, 2.0 * std::numbers::pi));

  // A ray blends its straight colour at an alpha falling from its full one at
  // the centre to none on its far edge, the polygon's outer side.
  const ImU32 warm = straight_colour(kStageRay);
  // The ray's own alpha byte becomes the blend weight at the centre.
  const float ray_alpha = static_cast<float>((warm >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
  // Blends by hand to an opaque colour: a·ray + (1 − a)·glow per channel. Example: along 0.5 with
  // a ray alpha of 0.4 gives a = 0.2.
  auto in_ray = [&](Rgba glow, float along) {
    const float a = ray_alpha * (1.0f - along);
    auto mix = [&](std::uint8_t g, int shift) {
      const float ray = static_cast<float>((warm >> shift) & 0xFF);
      return static_cast<ImU32>(std::clamp(std::lround(a * ray + (1.0f - a) * g), 0L, 255L));
    };
    return IM_COL32(mix(glow.r, IM_COL32_R_SHIFT), mix(glow.g, IM_COL32_G_SHIFT),
                    mix(glow.b, IM_COL32_B_SHIFT), 255);
  };
  // The colours at the centre and on each ring, in a gap and in a ray.
  ImU32 gap[4], ray[4];
  gap[0] = straight_colour(kGlowCentre);
  ray[0] = in_ray(kGlowCentre, 0.0f);
  for (int ring = 0; ring < 3; ++ring) {
    gap[ring + 1] = straight_colour(kGlowRings[ring]);
    // The ray is blended at ring radius / R, that is 0.33, 0.66 and 1. At R, a is 0, so ray[3]
    // equals gap[3] and the outer rim shows no seam between rays and gaps.
    ray[ring + 1] = in_ray(kGlowRings[ring], radii[ring] / R);
  }

  // Neighbouring sectors meet on the very same points: an edge worked out
  // twice could differ in its last bit and leave pixels between them unpainted.
  ImVec2 edge[kSectors][3];
  for (int k = 0; k < kSectors; ++k) {
    const float angle = turn + static_cast<float>(k) * kSector;
    for (int ring = 0; ring < 3; ++ring)
      edge[k][ring] =
          ImVec2(c.x + radii[ring] * std::cos(angle), c.y + radii[ring] * std::sin(angle));
  }
  Mesh mesh;
  // Even sectors are rays and odd ones are gaps, 18 of each. The last edge wraps to edge[0]
  // through (k + 1) % kSectors.
  for (int k = 0; k < kSectors; ++k) {
    const ImU32* colour = k % 2 == 0 ? ray : gap;
    // Each sector adds 7 vertices of its own colours: the centre, then a pair (edge k, edge k+1)
    // on each ring at base+1..2, base+3..4 and base+5..6. The whole mesh holds 252 vertices and
    // 540 indices.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({c, colour[0]});
    for (int ring = 0; ring < 3; ++ring)
      for (int e : {k, (k + 1) % kSectors})
        mesh.vertices.push_back({edge[e][ring], colour[ring + 1]});
    // The inner triangle, from the centre to the first ring.
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    for (std::uint32_t ring = 0; ring < 2; ++ring) {
      // a0 and a1 lie on the inner ring, b0 and b1 on the next ring out. For ring 0 these are
      // base+1, base+2, base+3 and base+4.
      const std::uint32_t a0 = base + 1 + 2 * ring, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
      mesh.indices.insert(mesh.indices.end(), {a0, b0, b1, a0, b1, a1});
    }
  }
  // Every vertex has alpha 255, so turning blending off leaves the pixels unchanged.
  const OpaqueFill opaque(dl);
  add_mesh(dl, mesh);
}

namespace {

// One lantern hung at (hx, top), turned by the swing about its hanging point.
void paint_lantern(ImDrawList* dl, const StageLayout& layout, float f, const char* character,
                   double now) {
  const ViewRect& s = layout.stage;
  const float W = s.width(), H = s.height();
  // Example, 1280 × 720: L = min(153.6, 122.4) = 122.4.
  const float L = std::min(0.12f * W, 0.17f * H);
  const ImVec2 hang(s.x0 + f * W, s.y0);
  // The 9·f phase puts the lanterns at 0.075 and 0.925 out of step.
  const float swing = static_cast<float>(kLanternSwing * std::sin(1.1 * now + 9.0 * f));
  const float cs = std::cos(swing), sn = std::sin(swing);
  // Rotates (x, y), given from the hanging point, by the swing, with y pointing down.
  auto at = [&](float x, float y) {
    return ImVec2(hang.x + x * cs - y * sn, hang.y + x * sn + y * cs);
  };
  // pulse runs between 0.5 and 1.
  const float pulse = static_cast<float>(0.75 + 0.25 * std::sin(2.3 * now + 27.0 * f));
  // The cord (0.05H), a gap (0.12L) and the body's half height (0.41L). lantern_reach repeats this
  // sum, so the two must change together.
  const float body_y = 0.05f * H + 0.12f * L + 0.41f * L;

  // Cord.
  const ImVec2 cord[2] = {at(0, 0), at(0, 0.05f * H)};
  dl->AddPolyline(cord, 2, straight_colour(kDarkGold), 0, 2.0f);

  // Glow behind the body.
  Mesh glow;
  // The fan's centre carries up to 70/255 of the glow, fading to transparent on an ellipse of
  // radius L by 0.9L.
  const ImU32 glow_middle = straight_colour(premultiply(kLanternGlow, 70.0f * pulse / 255.0f));
  glow.vertices.push_back({at(0, body_y), glow_middle});
  for (int k = 0; k < 32; ++k) {
    const float a = static_cast<float>(k) * kTwoPi / 32.0f;
    glow.vertices.push_back(
        {at(L * std::cos(a), body_y + 0.9f * L * std::sin(a)), transparent_of(glow_middle)});
  }
  // The last triangle closes the fan back onto vertex 1.
  for (std::uint32_t k = 0; k < 32; ++k)
    glow.indices.insert(glow.indices.end(), {0u, 1 + k, 1 + (k + 1) % 32});
  {
    const FlatFill flat(dl);
    add_mesh(dl, glow);
  }

  // Body: a shaded grid over the ellipse.
  auto outline_point = [&](float u, float v) {
    // u and v run from −1 to 1 over an ellipse of half axes L/2 and 0.41L. max(0, …) keeps sqrt
    // off values rounded below zero.
    return at(u * std::sqrt(std::max(0.0f, 1.0f - v * v)) * L / 2.0f, body_y + v * 0.41f * L);
  };
  constexpr int kRows = 15, kCols = 17;
  Mesh body;
  for (int j = 0; j < kRows; ++j) {
    // Rows stop at ±0.96, which is ±0.394L from the body's middle. That falls inside the caps'
    // bands (0.355L to 0.465L), so the grid's narrow ends are hidden.
    const float v = (2.0f * j / (kRows - 1) - 1.0f) * 0.96f;
    for (int k = 0; k < kCols; ++k) {
      const float u = 2.0f * k / (kCols - 1) - 1.0f;
      // Brightest at u = v = 0, at 0.8 + 0.2·pulse. At the sides (u = ±1) it drops to 0.15 of
      // that.
      const float factor = std::clamp(
          (1.0f - 0.85f * u * u) * (1.0f - 0.35f * v * v) * (0.8f + 0.2f * pulse), 0.0f, 1.0f);
      body.vertices.push_back(
          {outline_point(u, v), lerp_colour(kLanternDark, kLanternLight, factor)});
    }
  }
  for (std::uint32_t j = 0; j + 1 < kRows; ++j) {
    for (std::uint32_t k = 0; k + 1 < kCols; ++k) {
      // Vertices are row-major, j·17 + k. Each cell becomes the two triangles a-b-d and a-d-c.
      const std::uint32_t a = j * kCols + k, b = a + 1, c = a + kCols, d = c + 1;
      body.indices.insert(body.indices.end(), {a, b, d, a, d, c});
    }
  }
  // The body, its ribs (lines 1.6 points wide: their soft edges come from
  // vertex colours, not from the atlas's line texture), its caps and its
  // tassel are all fills of the white texel.
  {
    const FlatFill flat(dl);
    add_mesh(dl, body);

    // Ribs following the outline.
    for (float u : {-1.0f, 1.0f, -0.62f, 0.62f}) {
      ImVec2 pts[21];
      for (int i = 0; i < 21; ++i) pts[i] = outline_point(u, (2.0f * i / 20.0f - 1.0f) * 0.96f);
      // The outer pair, exactly ±1 from the list, is full gold. The inner pair is gold at 90/255.
      const ImU32 col = std::fabs(u) == 1.0f ? straight_colour(kGold)
                                             : straight_colour(premultiply(kGold, 90.0f / 255.0f));
      dl->AddPolyline(pts, 21, col, 0, 1.6f);
    }

    // Caps above and below.
    auto cap = [&](float from, float to, Rgba colour) {
      const float hw = 0.22f * L;
      dl->AddQuadFilled(at(-hw, body_y + from), at(hw, body_y + from), at(hw, body_y + to),
                        at(-hw, body_y + to), straight_colour(colour));
    };
    cap(-0.465f * L, -0.355f * L, kLanternTopCap);
    cap(0.355f * L, 0.465f * L, kLanternBottomCap);

    // Tassel.
    for (int strand = -3; strand <= 3; ++strand) {
      const ImVec2 pts[2] = {at(strand * 0.03f * L, body_y + 0.451f * L),
                             at(strand * 0.03f * L * 1.3f, body_y + 0.871f * L)};
      dl->AddPolyline(pts, 2, straight_colour(kGold), 0, 1.6f);
    }
  }

  // The character, turned with the lantern.
  const StageFont font{quantise_text_size(0.46f * L), true};
  const ImVec2 centre = at(0, body_y);
  // Every vertex paint_text_centred appends from `first` on is turned about the body's centre by
  // the same angle as the lantern.
  const int first = dl->VtxBuffer.Size;
  paint_text_centred(dl, centre, font, kPaleGold, character);
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    p = ImVec2(centre.x + dx * cs - dy * sn, centre.y + dx * sn + dy * cs);
  }
}

}  // namespace

ViewRect lantern_reach(const ViewRect& stage, float f) {
  const float W = stage.width(), H = stage.height();
  const float L = std::min(0.12f * W, 0.17f * H);
  // The tassel's end, the lowest point, hangs this far below the stage's top.
  const float drop = 0.05f * H + 0.12f * L + 0.41f * L + 0.871f * L;
  // Example, 1280 × 720: drop = 36 + 1.401 × 122.4 ≈ 207.5 and half ≈ 61.2 + 0.06 × 207.5 ≈ 73.6.
  const float half = 0.5f * L + std::sin(kLanternSwing) * drop;
  const float x = stage.x0 + f * W;
  return {x - half, stage.y0, x + half, stage.y0 + drop};
}

void paint_lanterns(ImDrawList* dl, const StageLayout& layout, double now) {
  if (layout.side_column) return;
  paint_lantern(dl, layout, 0.075f, "福", now);
  paint_lantern(dl, layout, kRightLantern, "喜", now);
}

// ---- title ----
void paint_stage_title(ImDrawList* dl, const StageLayout& layout, const SaveData& data) {
  const std::string title = stage_title_text(data);
  if (title.empty()) return;
  if (layout.side_column) {
    const StageFont font{24.0f, true};
    // Every ideographic space becomes a line break, so the list, rank and prize each start a line
    // of the column.
    WrappedText text =
        wrap_stage_text(replace_all(title, "　", "\n"), font, layout.column.width() - 16.0f);
    paint_wrapped_centred(dl, text, (layout.column.x0 + layout.column.x1) / 2.0f,
                          layout.stage.y0 + 14.0f, font, kPaleGold);
    return;
  }
  // The font size goes up to title_size while the title fits within two thirds of the stage's
  // width.
  const StageFont font = fit_text_size(title, layout.title_size, 0.66f * layout.stage.width());
  paint_outlined_text(dl, layout.cx, layout.stage.y0 + 0.85f * layout.title_size, true, title, font,
                      kPaleGold, kDeepRed, 2.0f);
}

// ---- buttons and status line ----
StageButtonClicks paint_stage_buttons(ImDrawList* dl, const StageLayout& layout, const App& app,
                                      bool reveal_offered) {
  StageButtonClicks clicks;
  const DrawList* list = current_list(app.data);
  const bool machine = list && list->mode == ListMode::Machine;

  // The hit area is registered before painting, so the button shows this frame's hover.
  Hit start = hit_area("stage_start", layout.start_button);
  clicks.start = start.clicked;
  paint_stage_button(dl, min_of(layout.start_button), max_of(layout.start_button),
                     start_button_label(app.phase, machine), start.hovered, app.now);

  // reveal_button is only laid out for this case; otherwise it is neither hit-tested nor painted.
  if (reveal_offered) {
    Hit reveal = hit_area("stage_reveal_all", layout.reveal_button);
    clicks.reveal_all = reveal.clicked;
    paint_stage_button(dl, min_of(layout.reveal_button), max_of(layout.reveal_button), "全部揭曉",
                       reveal.hovered, app.now);
  }

  std::vector<std::string> parts =
      status_line_parts(app.data, app.derived.pot.size(), !layout.mobile);
  if (layout.side_column) {
    // Each later part goes on its own line, with its leading separator cut by byte length.
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
      text += "\n" + parts[i].substr(std::string(kSeparator).size());
    const StageFont font{14.0f, true};
    WrappedText wrapped = wrap_stage_text(text, font, layout.column.width() - 12.0f);
    paint_wrapped_centred(dl, wrapped, (layout.column.x0 + layout.column.x1) / 2.0f,
                          layout.start_button.y1 + 8.0f, font, kPaleGold);
  } else {
    std::string text;
    for (const std::string& p : parts) text += p;
    // Example: a band of 82.8 gives 14.08 before quantising. Small bands keep at least 13.
    const StageFont font{quantise_text_size(std::max(0.17f * layout.band, 13.0f)), true};
    paint_text_centred(dl, ImVec2(layout.cx, layout.stage.y1 - 0.15f * layout.band), font,
                       kPaleGold, text);
  }
  return clicks;
}

// ---- the card between draws ----
void paint_between_draws_card(ImDrawList* dl, const StageLayout& layout, const App& app) {
  std::optional<std::string> winner = between_draws_winner(app);
  if (!winner) return;
  const ViewRect& s = layout.stage;
  const float W = s.width(), H = s.height();
  // A card of 0.86W × 0.24H at the stage's middle.
  const ViewRect card = rect_centred(layout.cx, (s.y0 + s.y1) / 2.0f, 0.86f * W, 0.24f * H);
  {
    const FlatFill flat(dl);
    dl->AddRectFilled(min_of(card), max_of(card), straight_colour(kNameCard), 16.0f);
  }
  // The border is drawn after the flat fill's scope ends, so it uses the ordinary line drawing.
  dl->AddRect(min_of(card), max_of(card), straight_colour(kGold), 16.0f, 0, 3.0f);
  const StageFont name_font = fit_text_size(*winner, 0.15f * H, 0.8f * W);
  paint_outlined_text(dl, layout.cx, (card.y0 + card.y1) / 2.0f, true, *winner, name_font, kWhite,
                      kDeepRed, 2.0f);
  paint_text(dl, ImVec2(card.x0 + 16.0f, card.y0 + 12.0f), StageFont{20.0f, true}, kPaleGold,
             "第 " + std::to_string(app.press.records.size()) + " 位");
}

// ---- notice ----
void paint_notice(ImDrawList* dl, const StageLayout& layout, const App& app) {
  if (!app.notice.text) return;
  const StageFont font{17.0f, true};
  WrappedText text = wrap_stage_text(truncate_chars(*app.notice.text, kStageTextChars), font,
                                     0.8f * layout.stage.width());
  // Padding is 18 on each side and 9 above and below. The box is centred 34 above the button band.
  const ViewRect box = rect_centred(layout.cx, layout.stage.y1 - layout.band - 34.0f,
                                    text.width + 36.0f, text.height + 18.0f);
  {
    const FlatFill flat(dl);
    dl->AddRectFilled(min_of(box), max_of(box), straight_colour(kPaleGold), 10.0f);
  }
  dl->AddRect(min_of(box), max_of(box), straight_colour(kGold), 10.0f, 0, 2.0f);
  // The text's top at box.y0 + 9 matches the vertical padding.
  paint_wrapped_centred(dl, text, layout.cx, box.y0 + 9.0f, font, kDeepRed);
}

}  // namespace kv
