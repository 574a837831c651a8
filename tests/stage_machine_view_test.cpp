// The ball machine view: the prize board's rows and window, the layout beside
// or below the machine, the bulbs, the winner ball's path, and headless frames
// that take the machine click and the board pick.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app.h"
#include "model/pot.h"
#include "stage/glyph_cache.h"
#include "stage/machine_view.h"
#include "stage/paint.h"
#include "stage/stage_frame.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

// ---- board rows ----

DrawRecord record(std::uint32_t list_id, std::uint32_t prize_id, std::string prize_name,
                  std::string winner, bool voided = false, bool in_round = true) {
  DrawRecord r;
  r.list_id = list_id;
  r.prize_id = prize_id;
  r.prize_name = std::move(prize_name);
  r.winner = std::move(winner);
  r.voided = voided;
  r.in_round = in_round;
  return r;
}

DrawList list_with_prizes() {
  DrawList l;
  l.id = 7;
  l.name = "尾牙";
  l.cursor = 1;
  l.prizes = {{"頭獎", "  電視  ", 11, 1}, {"", "", 12, 3}, {"參獎", "紅包", 13, 2}};
  return l;
}

TEST(BoardRows, WinnersOfThisRoundPerPrizeOldestFirst) {
  SaveData data;
  data.lists = {list_with_prizes()};
  data.records = {
      record(7, 12, "", "甲"),
      record(7, 11, "頭獎", "乙"),
      record(7, 12, "", "丙", /*voided=*/true),            // voided: not shown
      record(7, 12, "", "丁", false, /*in_round=*/false),  // an earlier round
      record(8, 12, "", "戊"),                             // another list
      record(7, 0, "參獎", "己"),                          // an old record: by the prize's name
      record(7, 0, "頭獎 ", "庚"),                         // a name that is not the prize's
      record(7, 12, "", "辛"),
  };
  const auto rows = board_rows(data, data.lists[0]);
  ASSERT_EQ(rows.size(), 3u);

  EXPECT_EQ(rows[0].name, "頭獎");
  EXPECT_EQ(rows[0].prize, "電視");
  EXPECT_EQ(rows[0].winners, std::vector<std::string>({"乙"}));
  EXPECT_EQ(rows[0].drawn, 1u);
  EXPECT_EQ(rows[0].places, 1u);
  EXPECT_FALSE(rows[0].current);

  EXPECT_EQ(rows[1].name, prize_display_name(data.lists[0].prizes, 1));  // the rank title
  EXPECT_EQ(rows[1].winners, std::vector<std::string>({"甲", "辛"}));
  EXPECT_EQ(rows[1].drawn, 2u);
  EXPECT_EQ(rows[1].places, 3u);
  EXPECT_TRUE(rows[1].current);

  EXPECT_EQ(rows[2].winners, std::vector<std::string>({"己"}));

  // The board's count is the count the draw uses for the prize's open places.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].drawn, places_taken(data, data.lists[0], i)) << i;
}

TEST(BoardRows, NoCurrentRowWhenTheCursorIsPastTheEnd) {
  SaveData data;
  data.lists = {list_with_prizes()};
  data.lists[0].cursor = 3;
  for (const BoardRow& row : board_rows(data, data.lists[0])) EXPECT_FALSE(row.current);
}

// ---- layout ----

TEST(MachineLayout, MachineAndBoardBesideOrBelow) {
  struct Case {
    const char* what;
    ViewRect area;
    bool prizes, portrait, side;
    ViewRect machine;
    std::optional<ViewRect> board;
  };
  const Case cases[] = {
      {"no prizes", {0, 100, 1280, 700}, false, false, false, {6, 106, 1274, 694}, std::nullopt},
      {"no prizes, portrait", {0, 0, 400, 800}, false, true, false, {6, 6, 394, 794}, std::nullopt},
      {"portrait",
       {0, 100, 400, 900},
       true,
       true,
       false,
       {6, 106, 394, 574},
       ViewRect{10, 580, 390, 896}},
      {"side column",
       {0, 0, 900, 400},
       true,
       false,
       true,
       {6, 6, 442, 394},
       ViewRect{450, 4, 896, 396}},
      {"narrow",
       {0, 100, 900, 700},
       true,
       false,
       false,
       {6, 106, 496, 694},
       ViewRect{504, 196, 884, 692}},
      {"wide",
       {0, 100, 1280, 700},
       true,
       false,
       false,
       {6, 106, 708.8f, 694},
       ViewRect{716.8f, 160, 1264, 692}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MachineLayout l = machine_layout(c.area, c.prizes, c.portrait, c.side);
    EXPECT_NEAR(l.machine.x0, c.machine.x0, 1e-3);
    EXPECT_NEAR(l.machine.y0, c.machine.y0, 1e-3);
    EXPECT_NEAR(l.machine.x1, c.machine.x1, 1e-3);
    EXPECT_NEAR(l.machine.y1, c.machine.y1, 1e-3);
    ASSERT_EQ(l.board.has_value(), c.board.has_value());
    if (c.board) {
      EXPECT_NEAR(l.board->x0, c.board->x0, 1e-3);
      EXPECT_NEAR(l.board->y0, c.board->y0, 1e-3);
      EXPECT_NEAR(l.board->x1, c.board->x1, 1e-3);
      EXPECT_NEAR(l.board->y1, c.board->y1, 1e-3);
    }
    // The drum and its stand (1.06 R above the drum centre, 1.89 R below it)
    // fit the machine's area and stand in its middle.
    const float R = l.R;
    EXPECT_NEAR(R, std::min(l.machine.width() / 2.25f, l.machine.height() / 2.95f), 1e-3);
    EXPECT_NEAR(l.cx, (l.machine.x0 + l.machine.x1) / 2, 1e-3);
    EXPECT_GE(l.cy - 1.06f * R, l.machine.y0 - 1e-3);
    EXPECT_LE(l.cy + 1.89f * R, l.machine.y1 + 1e-3);
    EXPECT_NEAR((l.cy - 1.06f * R + l.cy + 1.89f * R) / 2, (l.machine.y0 + l.machine.y1) / 2, 1e-3);
  }
}

// The right lantern hangs over the board's top-right corner on a wide stage
// (full screen at 1600 x 1000) unless the board starts below it.
TEST(MachineLayout, BoardStartsBelowTheRightLantern) {
  struct Case {
    const char* what;
    ViewRect stage;
  };
  const Case cases[] = {{"full screen 1600 x 1000", {0, 0, 1600, 1000}},
                        {"window 1280 x 820", {0, 40, 908, 820}},
                        {"small window", {0, 40, 620, 560}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StageLayout stage = stage_layout(c.stage, false, false);
    const ViewRect lantern = lantern_reach(c.stage, kRightLantern);
    const MachineLayout l = machine_layout(stage.area, true, false, false, lantern);
    ASSERT_TRUE(l.board);
    EXPECT_LT(l.board->x0, lantern.x1);
    EXPECT_GT(l.board->x1, lantern.x0);
    EXPECT_GE(l.board->y0, lantern.y1 + 6.0f - 1e-3f);
    EXPECT_GT(l.board->height(), 0.5f * stage.area.height());
    // Only as far down as the lantern asks.
    const MachineLayout plain = machine_layout(stage.area, true, false, false);
    EXPECT_FLOAT_EQ(l.board->y0, std::max(plain.board->y0, lantern.y1 + 6.0f));
  }
  // A lantern beside the board moves nothing.
  const ViewRect area{0, 100, 1280, 700};
  const MachineLayout plain = machine_layout(area, true, false, false);
  const MachineLayout beside =
      machine_layout(area, true, false, false, ViewRect{1270, 0, 1400, 400});
  EXPECT_EQ(beside.board->y0, plain.board->y0);
}

// Every painted point of the lanterns lies within their reach, at every
// moment of their swing.
TEST(MachineLayout, LanternsStayWithinTheirReach) {
  testing_headless::start_headless_stage();
  const ViewRect stage{0, 0, 1600, 1000};
  const StageLayout layout = stage_layout(stage, false, false);
  for (double now : {0.0, 0.7, 1.4, 2.1, 2.9, 4.3}) {
    testing_headless::stage_view_frame({-100, -100}, false, [&](ImDrawList* dl) {
      const int first = dl->VtxBuffer.Size;
      paint_lanterns(dl, layout, now);
      for (float f : {0.075f, kRightLantern}) {
        const ViewRect reach = lantern_reach(stage, f);
        int inside = 0;
        for (int i = first; i < dl->VtxBuffer.Size; ++i) {
          const ImDrawVert& v = dl->VtxBuffer[i];
          if ((v.col & IM_COL32_A_MASK) == 0) continue;  // soft edges fade to nothing
          if (std::abs(v.pos.x - (reach.x0 + reach.x1) / 2) > 0.5f * (reach.x1 - reach.x0) + 60)
            continue;  // the other lantern
          // A line's half width past its points.
          EXPECT_GE(v.pos.x, reach.x0 - 1.0f);
          EXPECT_LE(v.pos.x, reach.x1 + 1.0f);
          EXPECT_LE(v.pos.y, reach.y1 + 1.0f);
          ++inside;
        }
        EXPECT_GT(inside, 100);
      }
      return 0;
    });
  }
  testing_headless::end_headless_stage();
}

TEST(BoardWindow, RowsScrolledAroundTheCurrentPrize) {
  struct Case {
    float height;
    std::size_t rows;
    std::optional<std::size_t> current;
    std::size_t first, count;
  };
  const Case cases[] = {
      {400, 15, 7, 4, 6},  // the current prize in the middle
      {400, 15, 0, 0, 6},
      {400, 15, 2, 0, 6},
      {400, 15, 13, 9, 6},  // near the end: the last rows
      {400, 15, 14, 9, 6},
      {400, 15, std::nullopt, 0, 6},
      {400, 15, 20, 0, 6},    // a cursor past the end: none current
      {800, 3, 2, 0, 3},      // never more rows than prizes
      {30, 4, 3, 3, 1},       // at least one row
      {2000, 25, 12, 7, 10},  // at most ten
      {400, 0, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    const BoardWindow w = board_window({0, 0, 300, c.height}, c.rows, c.current);
    EXPECT_EQ(w.first, c.first) << c.height << " " << c.rows;
    EXPECT_EQ(w.count, c.count) << c.height << " " << c.rows;
  }
}

TEST(BoardWindow, RowPitchUnitAndBoxes) {
  const ViewRect board{100, 50, 500, 450};
  const BoardWindow w = board_window(board, 15, 7);
  EXPECT_NEAR(w.pitch, (400.0f - 18.0f) / 6.0f, 1e-4);
  EXPECT_NEAR(w.unit, w.pitch, 1e-4);
  const ViewRect r0 = board_row_rect(board, w, 0), r5 = board_row_rect(board, w, 5);
  EXPECT_FLOAT_EQ(r0.x0, 109);
  EXPECT_FLOAT_EQ(r0.x1, 491);
  EXPECT_NEAR(r0.y0, 61.5, 1e-4);
  EXPECT_NEAR(r0.y1, 59 + w.pitch - 2.5, 1e-4);
  EXPECT_LE(r5.y1, board.y1);  // the last visible row stays on the board

  // Few rows on a tall board: the pitch stops at 150 and the unit at 110.
  const BoardWindow tall = board_window({0, 0, 300, 1000}, 2, 0);
  EXPECT_FLOAT_EQ(tall.pitch, 150);
  EXPECT_FLOAT_EQ(tall.unit, 110);
  // Many rows on a low board: the unit does not drop below 48.
  EXPECT_FLOAT_EQ(board_window({0, 0, 300, 62}, 9, 0).unit, 48);
}

// ---- the winners line ----

float char_width(std::string_view text) { return 10.0f * static_cast<float>(char_count(text)); }

TEST(BoardWinners, NewestFirstAndCutWhenFull) {
  struct Case {
    std::vector<std::string> winners;
    float width;
    std::string line;
  };
  const Case cases[] = {
      {{"甲", "乙", "丙"}, 1000, "丙、乙、甲"},
      {{"甲", "乙", "丙"}, 60, "丙、乙、甲"},
      {{"甲", "乙", "丙"}, 50, "丙、乙、甲"},  // the last name needs no room for "…"
      {{"甲", "乙", "丙"}, 49, "丙、乙…"},
      {{"甲", "乙", "丙"}, 40, "丙、乙…"},
      {{"甲", "乙", "丙"}, 39, "丙…"},
      {{"甲"}, 10, "甲"},
      {{"甲"}, 9, "…"},
      {{"一二三四五六七八九十十一", "乙"}, 1000, "乙、一二三四五六七八九…"},
      // A cut name ends the line with its own "…", not a second one.
      {{"甲", "一二三四五六七八九十十一", "乙"}, 130, "乙、一二三四五六七八九…"},
      // The next name in part rather than not at all.
      {{"一二三四五六七八九十十一", "乙"}, 60, "乙、一二三…"},
      {{"一二三四五六七八九十十一", "乙"}, 40, "乙、一…"},
      {{"一二三四五六七八九十十一", "乙"}, 39, "乙…"},
      {{"甲乙", "丙"}, 39, "丙…"},  // a name of two: whole or nothing
      {{}, 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(board_winners_line(c.winners, c.width, char_width), c.line);

  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("W" + std::to_string(i));
  const std::string line = board_winners_line(forty, 200, char_width);
  EXPECT_EQ(line.rfind("W39、W38、", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 3), "…");
  EXPECT_EQ(line.find("……"), std::string::npos);
  EXPECT_LE(char_width(line), 200);
}

// ---- bulbs and the winner's ball ----

TEST(MachineBulbs, RunningWhileSpinningAlternatingOtherwise) {
  auto lit = [](bool spinning, bool winner, double now) {
    std::string s;
    for (int i = 0; i < 9; ++i) s += machine_bulb_lit(i, spinning, winner, now) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(lit(true, false, 0.0), "110110110");
  EXPECT_EQ(lit(true, false, 1.0 / 11.0 - 1e-6), "011011011");
  EXPECT_EQ(lit(false, false, 0.0), "101010101");
  EXPECT_EQ(lit(false, false, 0.7), "010101010");
  EXPECT_EQ(lit(false, true, 0.2), "010101010");
  EXPECT_EQ(lit(false, true, 0.34), "101010101");
}

TEST(WinnerBall, DropsBouncesThenGrowsToTheDrumCentre) {
  const float cx = 300, cy = 200, R = 100;
  struct Case {
    double t;
    float y, radius;
    bool grown;
  };
  const Case cases[] = {
      {0.68, 280, 17, false},                 // leaves the chute
      {0.68 + 0.18 * 0.3, 297.5, 17, false},  // a quarter of the fall
      {0.68 + 0.18 * 0.6, 350, 17, false},    // reaches the outlet
      {0.68 + 0.18 * 0.8, 337.4, 17, false},  // top of the bounce: 0.126 R up
      {0.86, 350, 17, true},                  // starts to grow at the outlet
      {0.86 + 0.07, 350 - 150 * 0.875f, 17 + 63 * 0.875f, true},
      {1.0, 200, 80, true},  // full size at the drum centre
      {1.5, 200, 80, true},
  };
  for (const Case& c : cases) {
    const auto pose = winner_ball_pose(c.t, cx, cy, R);
    ASSERT_TRUE(pose.has_value()) << c.t;
    EXPECT_FLOAT_EQ(pose->centre.x, cx);
    EXPECT_NEAR(pose->centre.y, c.y, 1e-2) << c.t;
    EXPECT_NEAR(pose->radius, c.radius, 1e-2) << c.t;
    EXPECT_EQ(pose->grown, c.grown) << c.t;
  }
  EXPECT_FALSE(winner_ball_pose(0.679, cx, cy, R).has_value());
  EXPECT_FALSE(winner_ball_pose(0.0, cx, cy, R).has_value());

  // No jump where the drop hands over to the growth, and the bounce never
  // lifts the ball more than 0.126 R.
  const auto before = winner_ball_pose(0.86 - 1e-7, cx, cy, R),
             at = winner_ball_pose(0.86, cx, cy, R);
  EXPECT_NEAR(before->centre.y, at->centre.y, 1e-2);
  for (double t = 0.68 + 0.18 * 0.6; t < 0.86; t += 0.001)
    EXPECT_GE(winner_ball_pose(t, cx, cy, R)->centre.y, cy + 1.5f * R - 12.6f - 1e-3f);
  EXPECT_NEAR(winner_ball_pose(1.0, cx, cy, R)->glow, 1.0f, 1e-6);
}

TEST(WinnerBall, ColourBySumOfTheNamesBytes) {
  auto hex = [](Rgba c) { return (c.r << 16) | (c.g << 8) | c.b; };
  EXPECT_EQ(hex(winner_ball_colour("A")), 0xE86020);   // 65 mod 6 = 5
  EXPECT_EQ(hex(winner_ball_colour("王")), 0x1C8C5C);  // 231 + 142 + 139 = 512, mod 6 = 2
  EXPECT_EQ(hex(winner_ball_colour("")), 0xE02230);
  EXPECT_EQ(hex(winner_ball_colour("BB")), 0xE02230);  // 132 mod 6 = 0
}

// ---- headless frames ----

class MachineFrame : public testing::Test {
 protected:
  void SetUp() override {
    testing_headless::start_headless_stage();

    DrawList l = list_with_prizes();
    l.mode = ListMode::Machine;
    app.data.lists = {l};
    app.data.current = 0;
    for (int i = 0; i < 40; ++i)
      app.data.records.push_back(record(7, 13, "", "得獎人" + std::to_string(i)));
    for (int i = 0; i < 30; ++i)
      app.machine.sim.balls.push_back({"球" + std::to_string(i), static_cast<std::size_t>(i % 6),
                                       0.02f * static_cast<float>(i % 7), 0.3f, 0, 0});
  }
  void TearDown() override { testing_headless::end_headless_stage(); }

  MachineViewClicks frame(ImVec2 mouse, bool down) {
    const MachineViewClicks c = testing_headless::stage_view_frame(
        mouse, down, [&](ImDrawList* dl) { return paint_machine_view(dl, view, app); });
    app.now += 1.0 / 60.0;
    return c;
  }
  MachineViewClicks click(ImVec2 at) {
    frame(at, false);
    frame(at, true);
    return frame(at, false);
  }
  // The middle of the visible row of prize `index` (all three are visible).
  ImVec2 row_centre(std::size_t index) {
    const MachineLayout l =
        machine_layout(view.area, true, false, false, lantern_reach(view.stage, kRightLantern));
    const BoardWindow w = board_window(*l.board, 3, app.data.lists[0].cursor);
    const ViewRect r = board_row_rect(*l.board, w, index - w.first);
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
  }

  StageViewFrame view{{0, 0, 1280, 820}, {0, 90, 1280, 714}, 94, false};
  App app;
};

TEST_F(MachineFrame, BoardPickWhileIdleMovesTheCursorAndAsksForARefresh) {
  const MachineViewClicks c = click(row_centre(2));
  EXPECT_TRUE(c.refresh_pot);
  EXPECT_FALSE(c.start_press);
  EXPECT_EQ(app.data.lists[0].cursor, 2u);
  ASSERT_TRUE(app.save.at.has_value());
  EXPECT_NEAR(*app.save.at, app.now - 1.0 / 60.0 + kSaveDelay, 1e-9);
}

TEST_F(MachineFrame, BoardIgnoresPicksWhileADrawRuns) {
  const DrawPhase phases[] = {Spinning{"甲", true}, Waiting{1.0}, ResultsShown{0.0}};
  for (const DrawPhase& p : phases) {
    app.phase = p;
    const MachineViewClicks c = click(row_centre(0));
    EXPECT_FALSE(c.refresh_pot);
    EXPECT_EQ(app.data.lists[0].cursor, 1u);
    EXPECT_FALSE(app.save.at.has_value());
  }
}

TEST_F(MachineFrame, MachineClickIsAStartPressInEveryPhase) {
  const MachineLayout l = machine_layout(view.area, true, false, false);
  const DrawPhase phases[] = {Idle{}, Spinning{"甲", true}, Waiting{1.0}, ResultsShown{0.0}};
  for (const DrawPhase& p : phases) {
    app.phase = p;
    const MachineViewClicks c = click({l.cx + 0.7f * l.R, l.cy - 0.7f * l.R});
    EXPECT_TRUE(c.start_press);
    EXPECT_FALSE(c.refresh_pot);
  }
  app.phase = Idle{};
  EXPECT_FALSE(click({l.cx + 0.8f * l.R, l.cy}).start_press);  // outside the square of 1.5 R
}

TEST_F(MachineFrame, WinnerShownDuringAndAfterTheShow) {
  EXPECT_FALSE(machine_winner_shown(app).has_value());
  Spinning s;
  s.winner = "王小明";
  s.machine = true;
  s.started = 10.0;
  s.duration = 4.0;
  app.phase = s;
  app.now = 13.0;
  auto w = machine_winner_shown(app);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->name, "王小明");
  EXPECT_DOUBLE_EQ(w->t, 0.75);
  app.now = 20.0;
  EXPECT_DOUBLE_EQ(machine_winner_shown(app)->t, 1.0);

  app.phase = Waiting{30.0};
  app.machine.winner = "李四";
  w = machine_winner_shown(app);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->name, "李四");
  EXPECT_DOUBLE_EQ(w->t, 1.0);
}

TEST_F(MachineFrame, PaintsWithAndWithoutPrizesInEveryPhase) {
  for (bool prizes : {true, false}) {
    if (!prizes) app.data.lists[0].prizes.clear();
    const DrawPhase phases[] = {
        Idle{}, Spinning{"很長很長很長很長很長的名字", true, false, 0, 0, -1, 0.0, 1.0},
        Waiting{1.0}, ResultsShown{0.0}};
    for (const DrawPhase& p : phases) {
      app.phase = p;
      app.machine.winner = "李四";
      frame({-50, -50}, false);
      EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    }
  }
}

}  // namespace
}  // namespace kv
