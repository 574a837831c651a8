// Sections: board rows; layout; bulbs and the winner's ball; painting the
// board; painting the machine; the view.
#include "stage/machine_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "core/app.h"
#include "core/draw_phase.h"
#include "machine/machine.h"
#include "model/pot.h"
#include "stage/glyph_cache.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/stage_frame.h"

namespace kv {

namespace {

constexpr float kPi = 3.14159265358979f;

Rgba ball_colour(std::size_t index) {
  const std::uint32_t c = kBallColours[index % kBallColours.size()];
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c), 255};
}

// Measures with the bold family only, so widths match the bold text the board paints.
float text_width(std::string_view text, float size) {
  return stage_text_size(text, StageFont{size, true}).x;
}

// Text centred vertically on y with its left edge at x.
void paint_text_left(ImDrawList* dl, float x, float y, StageFont font, Rgba colour,
                     std::string_view text) {
  // Moving the top edge up by half the line height puts the line's vertical middle on y.
  const float h = stage_text_size(text, font).y;
  paint_text(dl, {x, y - h / 2.0f}, font, colour, text);
}

// A zero or negative radius, which a tiny machine can give, draws nothing.
void disc(ImDrawList* dl, ImVec2 centre, float radius, Rgba colour) {
  if (radius > 0.0f) dl->AddCircleFilled(centre, radius, straight_colour(colour));
}

}  // namespace

// ---- board rows ----

std::vector<BoardRow> board_rows(const SaveData& data, const DrawList& list) {
  // One row per prize, in list order. Names are cut to kRankNameChars and winners to
  // kStageTextChars, so later measuring stays bounded.
  std::vector<BoardRow> rows;
  rows.reserve(list.prizes.size());
  for (std::size_t i = 0; i < list.prizes.size(); ++i) {
    BoardRow row;
    row.name = truncate_chars(prize_display_name(list.prizes, i), kRankNameChars);
    row.prize = trimmed_copy(list.prizes[i].prize);
    // The same rule that counts the prize's taken places, so the board's
    // count always agrees with what the draw sees.
    for (const DrawRecord& r : data.records)
      if (record_fills_rank(r, list, i))
        row.winners.push_back(truncate_chars(r.winner, kStageTextChars));
    row.drawn = static_cast<std::uint32_t>(row.winners.size());
    row.places = list.prizes[i].places;
    // Only the row at the list's cursor is marked current.
    row.current = list.cursor == i;
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- layout ----

MachineLayout machine_layout(const ViewRect& area, bool has_prizes, bool portrait, bool side_column,
                             const std::optional<ViewRect>& keep_clear) {
  // There are four cases. Without prizes the machine takes the whole area. In portrait the machine
  // takes the top 60% and the board the rest. With a side column they split at half the width.
  // Otherwise the machine gets 56% of the width and the board starts lower. For a 1600 x 900 area
  // at the origin, k is 0.10, the machine spans x 6 to 888, and the board spans x 896 to 1584 and
  // y 90 to 892.
  MachineLayout l;
  const float x0 = area.x0, y0 = area.y0, x1 = area.x1, y1 = area.y1;
  const float w = area.width(), h = area.height();
  if (!has_prizes) {
    l.machine = {x0 + 6.0f, y0 + 6.0f, x1 - 6.0f, y1 - 6.0f};
  } else if (portrait) {
    l.machine = {x0 + 6.0f, y0 + 6.0f, x1 - 6.0f, y0 + 0.6f * h - 6.0f};
    l.board = ViewRect{x0 + 10.0f, y0 + 0.6f * h, x1 - 10.0f, y1 - 4.0f};
  } else if (side_column) {
    l.machine = {x0 + 6.0f, y0 + 6.0f, x0 + 0.5f * w - 8.0f, y1 - 6.0f};
    l.board = ViewRect{x0 + 0.5f * w, y0 + 4.0f, x1 - 4.0f, y1 - 4.0f};
  } else {
    const float k = w < 1000.0f ? 0.16f : 0.10f;
    l.machine = {x0 + 6.0f, y0 + 6.0f, x0 + 0.56f * w - 8.0f, y1 - 6.0f};
    l.board = ViewRect{x0 + 0.56f * w, y0 + k * h, x1 - 16.0f, y1 - 8.0f};
    const ViewRect& b = *l.board;
    // If the keep-clear rect overlaps the board's columns and reaches below its top, the board
    // starts 6 px under it. It is never pushed past its own bottom, so the board can end up with
    // zero height.
    if (keep_clear && keep_clear->x0 < b.x1 && keep_clear->x1 > b.x0 && keep_clear->y1 > b.y0)
      l.board->y0 = std::min(keep_clear->y1 + 6.0f, b.y1);
  }
  // The machine needs 2.25 R of width and 2.95 R of height. In the 1600 x 900 example, 882 / 2.25
  // = 392 and 888 / 2.95 ≈ 301, so R is about 301. Empty or inverted areas clamp to 0.
  l.R = std::max(0.0f, std::min(l.machine.width() / 2.25f, l.machine.height() / 2.95f));
  l.cx = (l.machine.x0 + l.machine.x1) / 2.0f;
  // Drum and stand together are 2.95 R high; the drum centre sits 1.06 R below
  // their top.
  l.cy = (l.machine.y0 + l.machine.y1) / 2.0f - 1.475f * l.R + 1.06f * l.R;
  return l;
}

BoardWindow board_window(const ViewRect& board, std::size_t rows,
                         std::optional<std::size_t> current) {
  // One visible row per 62 px, at most 10, at least 1 and never more than there are rows. The
  // window tries to centre the current row and is slid back so it never runs past the end. For
  // height 500, 20 rows and current 18: 8 rows are visible, first is 14, and that is pulled back
  // to 12.
  BoardWindow win;
  if (rows == 0) return win;
  const float height = board.height();
  std::size_t v = height > 0.0f ? static_cast<std::size_t>(std::min(height / 62.0f, 10.0f)) : 0;
  v = std::min(std::max<std::size_t>(v, 1), rows);
  std::size_t first = 0;
  if (current && *current < rows) first = *current > v / 2 ? *current - v / 2 : 0;
  if (first + v > rows) first = rows - v;
  win.first = first;
  win.count = v;
  // Pitch is capped at 150 so a few rows don't stretch. Unit, which sets the font sizes, stays
  // within 48 to 110. At height 500 with 8 rows, pitch = 482 / 8 = 60.25.
  win.pitch = std::min((height - 18.0f) / static_cast<float>(v), 150.0f);
  win.unit = std::clamp(win.pitch, 48.0f, 110.0f);
  return win;
}

// j is the position inside the window, not the prize index. Rows are inset 9 px from the board and
// shrunk 2.5 px top and bottom, leaving 5 px between neighbours.
ViewRect board_row_rect(const ViewRect& board, const BoardWindow& window, std::size_t j) {
  const float top = board.y0 + 9.0f;
  const auto jf = static_cast<float>(j);
  return {board.x0 + 9.0f, top + jf * window.pitch + 2.5f, board.x1 - 9.0f,
          top + (jf + 1.0f) * window.pitch - 2.5f};
}

// ---- bulbs and the winner's ball ----

bool machine_bulb_lit(int i, bool spinning, bool winner_shown, double now) {
  if (spinning) {
    // While spinning, a chase runs whose pattern repeats every 3 bulbs and moves 11 bulbs a
    // second. fmod can return a negative value, hence the shift into [0, 3). A bulb is lit while f
    // < 1.3. At now = 0, bulb 0 is lit (f = 0) and bulb 2 is dark (f = 2).
    double f = std::fmod(i - 11.0 * now, 3.0);
    if (f < 0.0) f += 3.0;
    return f < 1.3;
  }
  // Otherwise alternate bulbs swap: 6 times a second while a winner is shown, else 1.6.
  const auto c = static_cast<long long>(std::trunc(now * (winner_shown ? 6.0 : 1.6)));
  return (c + i) % 2 == 0;
}

std::optional<MachineWinner> machine_winner_shown(const App& app) {
  if (const auto* s = std::get_if<Spinning>(&app.phase)) {
    // Progress through the spin, clamped to [0, 1]. A non-positive duration counts as finished.
    // After the spin, a winner kept on the machine is shown fully (t = 1).
    const double t = s->duration > 0.0 ? (app.now - s->started) / s->duration : 1.0;
    return MachineWinner{s->winner, std::clamp(t, 0.0, 1.0)};
  }
  if (app.machine.winner) return MachineWinner{*app.machine.winner, 1.0};
  return std::nullopt;
}

std::optional<WinnerBallPose> winner_ball_pose(double t, float cx, float cy, float R) {
  // Written as a negated >= so a NaN t also gives no pose.
  if (!(t >= kMachineRevealAt)) return std::nullopt;
  WinnerBallPose pose;
  if (t < 0.86) {
    // Falls from the chute to the outlet, bounces once and lands again.
    const double q = (t - kMachineRevealAt) / 0.18;
    // For q below 0.6 the ball falls on a quadratic ease from 0 to 1. After that the negative sine
    // argument lifts it back: at q = 0.8, f = 0.82. It lands again at f = 1 when q = 1. The centre
    // travels from cy + 0.8 R to the outlet at cy + 1.5 R.
    const double f = q < 0.6 ? (q / 0.6) * (q / 0.6)
                             : 1.0 + 0.18 * std::sin(3.141592653589793 * (q - 0.6) / -0.4);
    pose.centre = {cx, cy + 0.8f * R + 0.7f * R * static_cast<float>(f)};
    pose.radius = 0.17f * R;
    return pose;
  }
  // g runs from 1 to 0 over t 0.86 to 1.0, and e = 1 − g³ eases out. The ball grows from 0.17 R to
  // 0.8 R and rises from the outlet to the drum centre. At t = 0.93, g = 0.5 and e = 0.875.
  const double g = 1.0 - std::min((t - 0.86) / 0.14, 1.0);
  const auto e = static_cast<float>(1.0 - g * g * g);
  pose.grown = true;
  pose.glow = e;
  pose.radius = 0.17f * R + (0.8f - 0.17f) * R * e;
  pose.centre = {cx, cy + 1.5f * R - 1.5f * R * e};
  return pose;
}

Rgba winner_ball_colour(std::string_view name) {
  std::size_t sum = 0;
  // The byte sum makes a given name always get the same colour. Only the first six palette entries
  // are used.
  for (char c : name) sum += static_cast<unsigned char>(c);
  return ball_colour(sum % 6);
}

// ---- painting the board ----

namespace {

// The prize index whose row was clicked this frame, if any.
struct BoardPick {
  std::optional<std::size_t> index;
};

BoardPick paint_board(ImDrawList* dl, const ViewRect& board, const std::vector<BoardRow>& rows,
                      std::optional<std::size_t> current, bool idle) {
  BoardPick pick;
  dl->AddRectFilled({board.x0, board.y0}, {board.x1, board.y1}, straight_colour(kBoardFill), 14.0f);
  dl->AddRect({board.x0, board.y0}, {board.x1, board.y1}, straight_colour(kGold), 14.0f, 0, 2.5f);

  const BoardWindow win = board_window(board, rows.size(), current);
  const float s = win.unit;
  for (std::size_t j = 0; j < win.count; ++j) {
    const std::size_t index = win.first + j;
    const BoardRow& row = rows[index];
    const ViewRect box = board_row_rect(board, win, j);
    // Rows on a very short board get non-positive sizes and are skipped. NaN sizes fail the test
    // too.
    if (!(box.height() > 0.0f) || !(box.width() > 0.0f)) continue;
    if (row.current) {
      dl->AddRectFilled({box.x0, box.y0}, {box.x1, box.y1}, straight_colour(kBoardRowCurrent),
                        9.0f);
      dl->AddRect({box.x0, box.y0}, {box.x1, box.y1}, straight_colour(kPaleGold), 9.0f, 0, 2.5f);
    } else {
      dl->AddRectFilled({box.x0, box.y0}, {box.x1, box.y1}, straight_colour(kBoardRowOther), 9.0f);
    }

    // First line: name, prize text and the count at the right.
    const float y1 = box.y0 + 0.28f * box.height();
    const std::string count = std::to_string(row.drawn) + "／" + std::to_string(row.places);
    const StageFont count_font{quantise_text_size(0.24f * s), true};
    // The count is right-aligned 11 px from the board edge. Its left edge bounds the name. It
    // stays cream until drawn reaches places, then turns gold.
    const float count_left = board.x1 - 11.0f - stage_text_size(count, count_font).x;
    paint_text_left(dl, count_left, y1, count_font, row.drawn < row.places ? kCream : kGold, count);

    const float name_x = board.x0 + 11.0f;
    float name_room = count_left - 10.0f - name_x;
    // When there is prize text, the name gets 45% of the room. The prize starts 10 px after the
    // name's actual width and gets at least 20 px.
    if (!row.prize.empty()) name_room *= 0.45f;
    const StageFont name_font = fit_text_size(row.name, 0.3f * s, name_room);
    paint_text_left(dl, name_x, y1, name_font, kPaleGold, row.name);
    if (!row.prize.empty()) {
      const std::string prize = truncate_chars(row.prize, 16);
      const float x = name_x + stage_text_size(row.name, name_font).x + 10.0f;
      const StageFont prize_font =
          fit_text_size(prize, 0.25f * s, std::max(count_left - 20.0f - x, 20.0f));
      paint_text_left(dl, x, y1, prize_font, kCream, prize);
    }

    // Second line: this round's winners, newest first.
    const float y2 = box.y0 + 0.73f * box.height();
    if (!row.winners.empty()) {
      const float room = board.width() - 22.0f;
      const float size = quantise_text_size(0.24f * s);
      // The winners line is built to the row's width, using the same quantised size as the measure
      // it is given.
      const std::string line = board_winners_line(
          row.winners, room, [&](std::string_view t) { return text_width(t, size); });
      paint_outlined_text(dl, name_x, y2, false, line, fit_text_size(line, 0.24f * s, room), kWhite,
                          kDeepRed, 1.0f);
    } else {
      // An empty row shows a pointer label if it is current, else a not-yet-drawn label.
      paint_text_left(dl, name_x, y2, StageFont{quantise_text_size(0.18f * s), true}, kBoardNotYet,
                      row.current ? "← 現在抽這個" : "尚未抽出");
    }

    // Rows can be clicked only while idle. The "board" and prize-index IDs keep each row's button
    // distinct and stable as the window scrolls.
    if (idle) {
      ImGui::SetCursorScreenPos({box.x0, box.y0});
      ImGui::PushID("board");
      ImGui::PushID(static_cast<int>(index));
      if (ImGui::InvisibleButton("row", {box.width(), box.height()})) pick.index = index;
      if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::PopID();
      ImGui::PopID();
    }
  }
  return pick;
}

// ---- painting the machine ----

void paint_machine(ImDrawList* dl, const MachineLayout& l, const App& app, bool spinning,
                   const std::optional<MachineWinner>& winner) {
  const float R = l.R, cx = l.cx, cy = l.cy;
  const ImVec2 drum{cx, cy};

  // The flat fill is held only around the shape-only stretches. It is dropped before the sign text
  // and again before the balls.
  std::optional<FlatFill> flat(std::in_place, dl);
  Mesh mesh;
  mesh_add_disc(mesh, {cx, cy + 1.87f * R}, 1.15f * R, 0.09f * R, kStandShadow);
  // The first trapezoid, larger by 0.03 R, leaves a gold edge around the second one drawn on top.
  mesh_add_trapezoid(mesh, cx, R, cy + 0.8f * R, cy + 1.84f * R, 0.03f * R, kGold, kDarkGold);
  mesh_add_trapezoid(mesh, cx, R, cy + 0.8f * R, cy + 1.84f * R, 0.0f, kStandTop, kStandBottom);
  add_mesh(dl, mesh);
  dl->AddRectFilled({cx - 1.12f * R, cy + 1.84f * R}, {cx + 1.12f * R, cy + 1.9f * R},
                    straight_colour(kGold));

  for (int i = 0; i < 9; ++i) {
    // Nine bulbs 0.22 R apart, centred on cx, spanning ±0.88 R.
    const ImVec2 p{cx + static_cast<float>(i - 4) * 0.22f * R, cy + 1.75f * R};
    if (machine_bulb_lit(i, spinning, app.machine.winner.has_value(), app.now)) {
      disc(dl, p, 0.05f * R, kLampHalo);
      disc(dl, p, 0.028f * R, kLampLit);
    } else {
      disc(dl, p, 0.028f * R, kStandLampUnlit);
    }
  }

  flat.reset();
  const StageFont sign{quantise_text_size(0.26f * R), true};
  paint_text_centred(dl, {cx - 0.6f * R, cy + 1.42f * R}, sign, kPaleGold, "大");
  paint_text_centred(dl, {cx + 0.6f * R, cy + 1.42f * R}, sign, kPaleGold, "吉");

  flat.emplace(dl);
  // The chute's outlet sits at cy + 1.5 R, where winner_ball_pose lands the ball.
  disc(dl, {cx, cy + 1.5f * R}, 0.265f * R, kGold);
  disc(dl, {cx, cy + 1.5f * R}, 0.235f * R, kChuteHole);
  dl->AddRectFilled({cx - 0.19f * R, cy + 0.96f * R}, {cx + 0.19f * R, cy + 1.36f * R},
                    straight_colour(kDarkGold), 0.05f * R);

  // Nested discs: a dark gold ring, a gold ring, then the drum's face.
  disc(dl, drum, 1.055f * R, kDarkGold);
  disc(dl, drum, 1.04f * R, kGold);
  disc(dl, drum, R, kDrum);
  {
    // Glass shading: brightest a little above the middle, fading out at the
    // rim. The rim keeps the centre's hue at zero alpha so the blend does not
    // darken on the way.
    Mesh glass;
    const ImU32 centre = straight_colour(kGlassShine);
    const ImU32 rim = centre & ~IM_COL32_A_MASK;
    glass.vertices.push_back({{cx, cy - 0.25f * R}, centre});
    for (int k = 0; k < 48; ++k) {
      const float a = static_cast<float>(k) * 2.0f * kPi / 48.0f;
      glass.vertices.push_back(
          {{cx + 0.995f * R * std::cos(a), cy + 0.995f * R * std::sin(a)}, rim});
    }
    // A fan from the shine point. k % 48 + 1 takes the last triangle back to vertex 1, closing the
    // ring.
    for (std::uint32_t k = 1; k <= 48; ++k)
      glass.indices.insert(glass.indices.end(), {0u, k, k % 48u + 1u});
    add_mesh(dl, glass);
  }
  flat.reset();

  const float ball_r = 0.97f * machine_ball_radius(app.machine.sim.balls.size()) * R;
  // Ball positions are multiplied by 0.985 R, the same factor their radius uses.
  for (const MachineBall& b : app.machine.sim.balls)
    paint_ball(dl, {cx + b.x * 0.985f * R, cy + b.y * 0.985f * R}, ball_r, ball_colour(b.colour),
               ball_label(b.name));

  const float arc_width = 0.035f * R;
  if (arc_width > 0.0f) {
    // The angles are in radians. With screen y pointing down they lie at the drum's upper left.
    auto arc = arc_points(drum, 0.86f * R, 3.45f, 4.35f, 0, 20);
    dl->AddPolyline(arc.data(), static_cast<int>(arc.size()), straight_colour(kGlassGlint), 0,
                    arc_width);
    arc = arc_points(drum, 0.86f * R, 4.45f, 4.6f, 0, 20);
    dl->AddPolyline(arc.data(), static_cast<int>(arc.size()), straight_colour(kGlassGlintSmall), 0,
                    arc_width);
  }
  dl->AddCircle(drum, R, straight_colour(kPaleGold), 0, 2.0f);

  // The winner's ball is painted last so it lies over the drum, the stand and the chute.
  if (!winner) return;
  const auto pose = winner_ball_pose(winner->t, cx, cy, R);
  if (!pose) return;
  const Rgba colour = winner_ball_colour(winner->name);
  if (!pose->grown) {
    paint_ball(dl, pose->centre, pose->radius, colour, ball_label(winner->name));
    return;
  }
  // A glow behind the grown ball, fading in with the grow, up to 90 / 255 alpha.
  disc(dl, pose->centre, 1.12f * pose->radius,
       premultiply(kWinnerBallGlow, 90.0f * pose->glow / 255.0f));
  paint_ball(dl, pose->centre, pose->radius, colour, "");
  // The name is cut to 12 characters and fitted to 1.18 times the ball radius.
  const std::string name = truncate_chars(winner->name, 12);
  paint_text_centred(dl, pose->centre,
                     fit_text_size(name, 0.72f * pose->radius, 1.18f * pose->radius), kNameOnLight,
                     name);
}

}  // namespace

// ---- the view ----

MachineViewClicks paint_machine_view(ImDrawList* dl, const StageViewFrame& frame, App& app) {
  MachineViewClicks clicks;
  DrawList* list = current_list(app.data);
  const bool has_prizes = list && !list->prizes.empty();
  // Portrait means the stage is more than 1.1 times taller than it is wide.
  const bool portrait = frame.stage.height() > 1.1f * frame.stage.width();
  std::optional<ViewRect> lantern;
  // The lantern's reach is kept clear of only in the two-column layout. The side-column layout
  // ignores it.
  if (!frame.side_column) lantern = lantern_reach(frame.stage, kRightLantern);
  const MachineLayout l =
      machine_layout(frame.area, has_prizes, portrait, frame.side_column, lantern);
  const bool spinning = std::holds_alternative<Spinning>(app.phase);
  const bool idle = std::holds_alternative<Idle>(app.phase);

  if (has_prizes && l.board && l.board->width() > 0.0f && l.board->height() > 0.0f) {
    const std::vector<BoardRow> rows = board_rows(app.data, *list);
    std::optional<std::size_t> current;
    // The cursor is passed on only when it indexes a real row.
    if (list->cursor < rows.size()) current = list->cursor;
    const BoardPick pick = paint_board(dl, *l.board, rows, current, idle);
    // A row click moves the list's cursor, marks the data changed and asks for the pot to be
    // refreshed.
    if (pick.index) {
      list->cursor = *pick.index;
      mark_dirty(app);
      clicks.refresh_pot = true;
    }
  }

  // A machine with R under 1 px is neither painted nor clickable.
  if (l.R >= 1.0f) {
    paint_machine(dl, l, app, spinning, machine_winner_shown(app));
    // The click target is a square 1.5 R wide centred on the drum, which lies inside the drum's 2
    // R diameter.
    const float side = 1.5f * l.R;
    ImGui::SetCursorScreenPos({l.cx - side / 2.0f, l.cy - side / 2.0f});
    if (ImGui::InvisibleButton("machine", {side, side})) clicks.start_press = true;
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  return clicks;
}

}  // namespace kv
