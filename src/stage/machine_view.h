// The lottery-ball machine on the stage: a glass drum on a red and gold stand
// with the tumbling balls, nine bulbs, "大" and "吉", the winner's ball leaving
// the drum and growing with the name, and - for a list with prizes - the prize
// board beside or below it, where the current prize can be picked while idle.
//
// Sections: the board's rows; layout (pure); the winner's ball (pure);
// painting.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "stage/wheel_view.h"

namespace kv {

struct App;

// ---- the board's rows ----
// One prize of the current list as the board shows it, built anew every frame.
struct BoardRow {
  std::string name;                  // display name, cut to kRankNameChars
  std::string prize;                 // prize text, trimmed
  std::vector<std::string> winners;  // this round's winners of the prize, oldest first (cut to
                                     // kStageTextChars)
  std::uint32_t drawn = 0;           // number of winners
  std::uint32_t places = 0;
  bool current = false;  // the list's current prize
};
std::vector<BoardRow> board_rows(const SaveData& data, const DrawList& list);

// ---- layout ----
struct MachineLayout {
  ViewRect machine;               // the machine's own area
  std::optional<ViewRect> board;  // absent for a list without prizes
  float R = 0.0f;                 // drum radius
  float cx = 0.0f, cy = 0.0f;     // drum centre
};
// `portrait` is the stage's H > 1.1 × W; `side_column` the mobile landscape
// layout with the buttons in a column. A board beside the machine starts
// below `keep_clear` (a lantern) where the two would overlap.
MachineLayout machine_layout(const ViewRect& area, bool has_prizes, bool portrait, bool side_column,
                             const std::optional<ViewRect>& keep_clear = std::nullopt);

// Which rows the board shows and how big they are.
struct BoardWindow {
  std::size_t first = 0;  // index of the first visible row
  std::size_t count = 0;  // visible rows
  float pitch = 0.0f;     // row pitch
  float unit = 0.0f;      // size unit of the row's texts
};
BoardWindow board_window(const ViewRect& board, std::size_t rows,
                         std::optional<std::size_t> current);
// The box of visible row j (0 = first of the window).
ViewRect board_row_rect(const ViewRect& board, const BoardWindow& window, std::size_t j);

// A row's second line: the winners newest first, each cut to 10 characters,
// joined by "、", as many as fit `max_width` with "…" after them (the oldest,
// the last, without); then as much of the next name as fits, cut with "…",
// or else just "…": the line ends in a single "…" when anything was left
// out. `width(text)` measures at the line's size.
template <class Measure>
std::string board_winners_line(const std::vector<std::string>& winners, float max_width,
                               Measure&& width);

// Whether bulb i of 9 is lit.
bool machine_bulb_lit(int i, bool spinning, bool winner_shown, double now);

// ---- the winner's ball ----
// Show progress and winner for this frame: while a show runs its progress and
// its winner; afterwards progress 1 and the last machine winner; nothing when
// there is no winner to show.
struct MachineWinner {
  std::string name;
  double t = 0.0;
};
std::optional<MachineWinner> machine_winner_shown(const App& app);

// Where the winner's ball is at progress t: from kMachineRevealAt (0.68) it
// drops out of the drum to the outlet with a small bounce, from 0.86 it grows
// and rises to the drum centre. Nothing before kMachineRevealAt.
struct WinnerBallPose {
  ImVec2 centre;
  float radius = 0.0f;
  bool grown = false;  // past the drop: carries the whole name and a glow
  float glow = 0.0f;   // 0..1, the growth so far
};
std::optional<WinnerBallPose> winner_ball_pose(double t, float cx, float cy, float R);

// The ball colour of a winner's ball: by the sum of the name's bytes.
Rgba winner_ball_colour(std::string_view name);

// ---- painting ----
struct MachineViewClicks {
  bool start_press = false;  // the machine was clicked: a start press for the timeline
  // A prize row was picked while idle: the list's cursor is already set and
  // the edit marked; the caller must call refresh_pot before the next frame.
  bool refresh_pot = false;
};

// Paints the board (for a list with prizes) and the machine of `app` and takes
// their clicks. A pick changes the current list's cursor and schedules the
// save; nothing else is changed.
MachineViewClicks paint_machine_view(ImDrawList* dl, const StageViewFrame& frame, App& app);

// ---- template definitions ----
template <class Measure>
std::string board_winners_line(const std::vector<std::string>& winners, float max_width,
                               Measure&& width) {
  const std::string ellipsis = "…";
  // A line that ends in a cut name ends in its "…" already.
  auto with_ellipsis = [&](const std::string& text) {
    return text.ends_with(ellipsis) ? text : text + ellipsis;
  };
  auto joined = [](const std::string& line, const std::string& name) {
    return line.empty() ? name : line + "、" + name;
  };
  std::string line;
  for (auto it = winners.rbegin(); it != winners.rend(); ++it) {
    const std::string name = truncate_chars(*it, 10);
    std::string next = joined(line, name);
    // Only a line that leaves names out needs room for the "…".
    const bool last = std::next(it) == winners.rend();
    if (width(std::string_view(last ? next : with_ellipsis(next))) <= max_width) {
      line = std::move(next);
      continue;
    }
    // Rather the start of the next name than none of it: a winner is not
    // left out for want of a few characters' room.
    for (std::size_t keep = char_count(name); keep-- > 2;) {
      std::string part = joined(line, truncate_chars(name, keep));
      if (width(std::string_view(part)) <= max_width) return part;
    }
    return with_ellipsis(line);
  }
  return line;
}

}  // namespace kv
