// The stage frame and the result overlay as geometry and text: the buttons'
// places by stage shape, the labels by phase, the title and status texts, the
// overlay's card, buttons and winner grid, and the wrapping of long texts.
#include "stage/stage_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/model.h"
#include "stage/overlay.h"

namespace kv {
namespace {

// Compares each of the four edges within 0.01, since the layouts are computed in float and the
// expected values are rounded to a few decimals; `what` names the failing case.
void expect_rect(const ViewRect& got, const ViewRect& want, const char* what) {
  EXPECT_NEAR(got.x0, want.x0, 0.01f) << what;
  EXPECT_NEAR(got.y0, want.y0, 0.01f) << what;
  EXPECT_NEAR(got.x1, want.x1, 0.01f) << what;
  EXPECT_NEAR(got.y1, want.y1, 0.01f) << what;
}

// A list named 午餐 with two entries; per_press defaults to 1, so the status line adds no "一次抽" part
// unless a test passes more.
DrawList plain_list(std::uint32_t per_press = 1) {
  DrawList l;
  l.id = 1;
  l.name = "午餐";
  l.per_press = per_press;
  l.text = "甲\n乙\n";
  return l;
}

// Wraps one list as the whole save data, which is what the title and status functions read.
SaveData with(DrawList l) {
  SaveData d;
  d.lists = {std::move(l)};
  return d;
}

// ---- the frame ----
TEST(StageFrameLayout, ButtonsByStageShape) {
  // `mobile` and `reveal` are the inputs; `side_column`, `start` and `reveal_all` are the expected
  // results. A reveal rectangle is expected even when `reveal` is false.
  struct Case {
    const char* what;
    ViewRect stage;
    bool mobile, reveal;
    bool side_column;
    ViewRect start, reveal_all;
  } cases[] = {
      // band 89.7; start 308.72 × 50.232 around (454, 726.18); "全部揭曉" half as wide, 14 to the
      // right.
      {"desktop",
       {0, 0, 908, 780},
       false,
       true,
       false,
       {299.64f, 701.064f, 608.36f, 751.296f},
       {622.36f, 701.064f, 776.72f, 751.296f}},
      // 400 wide: "全部揭曉" would end at 414 > 394, so the two share the width.
      {"narrow",
       {0, 0, 400, 700},
       false,
       true,
       false,
       {12.0f, 629.16f, 194.0f, 674.24f},
       {206.0f, 629.16f, 388.0f, 674.24f}},
      {"narrow, start alone",
       {0, 0, 400, 700},
       false,
       false,
       false,
       {100.0f, 629.16f, 300.0f, 674.24f},
       {314.0f, 629.16f, 414.0f, 674.24f}},
      // Mobile landscape: a column 270 wide on the right.
      {"side column",
       {0, 0, 1000, 600},
       true,
       true,
       true,
       {742.0f, 478.0f, 988.0f, 530.0f},
       {742.0f, 416.0f, 988.0f, 468.0f}},
      // The same shape on the desktop keeps the normal layout.
      {"desktop landscape",
       {0, 0, 1000, 600},
       false,
       false,
       false,
       {330.0f, 539.28f, 670.0f, 577.92f},
       {684.0f, 539.28f, 854.0f, 577.92f}},
  };
  // Comparing the narrow cases shows the pattern. With `reveal` set, the two buttons share the 400
  // width: 12 margins and a 12 gap give 182 each. Without it, start is centred (100 to 300), and
  // the reveal box still sits 14 to its right.
  for (const Case& c : cases) {
    StageLayout l = stage_layout(c.stage, c.mobile, c.reveal);
    EXPECT_EQ(l.side_column, c.side_column) << c.what;
    expect_rect(l.start_button, c.start, c.what);
    expect_rect(l.reveal_button, c.reveal_all, c.what);
  }
}

TEST(StageFrameLayout, BandTitleAndAreaFollowTheHeight) {
  StageLayout small = stage_layout({0, 0, 600, 400}, false, false);
  EXPECT_FLOAT_EQ(small.band, 64.0f);
  EXPECT_FLOAT_EQ(small.title_size, 30.0f);
  StageLayout big = stage_layout({0, 0, 1800, 1200}, false, false);
  EXPECT_FLOAT_EQ(big.band, 110.0f);
  EXPECT_FLOAT_EQ(big.title_size, 80.0f);
  EXPECT_FLOAT_EQ(big.area.y0, 120.0f);            // 1.5 × title size
  EXPECT_FLOAT_EQ(big.area.y1, 1200.0f - 122.0f);  // band + 12
  // A 400 × 720 stage taller than wide, with the mobile flag, counts as portrait.
  EXPECT_TRUE(stage_layout({0, 0, 400, 720}, true, false).portrait);
  StageLayout side = stage_layout({0, 0, 1000, 600}, true, false);
  // With the 270-wide column at x 730, the column buttons keep 12 from each side (742 to 988).
  EXPECT_FLOAT_EQ(side.area.x1, 730.0f);  // up to the column
}

// In these cases the label depends only on phase and the machine flag. Reveal-all is offered while
// spinning or waiting, with more than one draw left and no rush yet.
TEST(StageFrameTexts, StartLabelAndRevealAllByPhase) {
  struct Case {
    DrawPhase phase;
    bool machine;
    const char* label;
    std::size_t remaining;
    bool rush;
    bool offered;
  } cases[] = {
      {Idle{}, false, "開始轉！", 3, false, false},
      {Idle{}, true, "開始抽獎！", 3, false, false},
      {Spinning{}, false, "直接揭曉", 2, false, true},
      {Spinning{}, true, "直接揭曉", 1, false, false},  // not for the last draw
      {Waiting{}, false, "下一位…", 4, false, true},
      {Waiting{}, false, "下一位…", 4, true, false},  // already rushed
      {ResultsShown{}, false, "開始轉！", 0, false, false},
      {ResultsShown{}, true, "開始抽獎！", 0, false, false},
  };
  for (const Case& c : cases) {
    // DrawPhase is printed by its variant index, since the alternatives have no stream output.
    EXPECT_EQ(start_button_label(c.phase, c.machine), c.label) << c.phase.index();
    EXPECT_EQ(reveal_all_offered(c.phase, c.remaining, c.rush), c.offered) << c.phase.index();
  }
}

TEST(StageFrameTexts, Title) {
  EXPECT_EQ(stage_title_text(with(plain_list())), "午餐");
  DrawList ranked = plain_list();
  ranked.prizes = {Prize{"頭獎", " 機車 ", 1, 1}, Prize{"二獎", "", 2, 1}};
  // The prize text " 機車 " is trimmed, then joined to the list name and rank with ideographic
  // spaces.
  EXPECT_EQ(stage_title_text(with(ranked)), "午餐　頭獎　機車");
  // Cursor 1 selects the second prize, whose empty prize text adds no separator.
  ranked.cursor = 1;
  EXPECT_EQ(stage_title_text(with(ranked)), "午餐　二獎");  // no trailing space
  // Save data with no lists yields an empty title rather than failing.
  EXPECT_EQ(stage_title_text(SaveData{}), "");
}

TEST(StageFrameTexts, StatusLine) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(status_line_parts(with(plain_list()), 12, true),
            (Parts{"籤筒 12 筆", "　｜　按空白鍵也可以"}));
  EXPECT_EQ(status_line_parts(with(plain_list()), 12, false), (Parts{"籤筒 12 筆"}));
  // per_press above 1 adds the "一次抽 N 位" part; the space-key hint comes last, only when the flag
  // is set.
  EXPECT_EQ(status_line_parts(with(plain_list(5)), 2, false),
            (Parts{"籤筒 2 筆", "　｜　一次抽 5 位"}));
  DrawList ranked = plain_list(5);
  ranked.prizes = {Prize{"頭獎", "", 1, 3}};
  EXPECT_EQ(status_line_parts(with(ranked), 2, false),
            (Parts{"籤筒 2 筆", "　｜　頭獎 還有 3 份", "　｜　一次抽 5 位"}));
  // whole_prize replaces the per-press part with "一次抽完這個名次" when the list has prizes.
  ranked.whole_prize = true;
  EXPECT_EQ(status_line_parts(with(ranked), 2, true),
            (Parts{"籤筒 2 筆", "　｜　頭獎 還有 3 份", "　｜　一次抽完這個名次",
                   "　｜　按空白鍵也可以"}));
  // Without prizes, whole_prize falls back to the per-press wording.
  DrawList whole_without_ranks = plain_list(4);
  whole_without_ranks.whole_prize = true;
  EXPECT_EQ(status_line_parts(with(whole_without_ranks), 2, false),
            (Parts{"籤筒 2 筆", "　｜　一次抽 4 位"}));
}

TEST(StageFrameTexts, WrapKeepsWordsAndBreaksIdeographs) {
  // Counts UTF-8 lead bytes (those not of the form 10xxxxxx), so every code point, ideograph or
  // Latin, is 10 wide.
  auto ten_per_char = [](std::string_view s) {
    float w = 0;
    for (unsigned char ch : s)
      if ((ch & 0xC0) != 0x80) w += 10.0f;
    return w;
  };
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"一二三四五六七八九十甲乙丙", 50, {"一二三四五", "六七八九十", "甲乙丙"}},
      {"alpha beta gamma", 100, {"alpha beta", "gamma"}},
      {"alpha betagammadelta", 80, {"alpha", "betagamm", "adelta"}},
      {"頭獎\n機車", 500, {"頭獎", "機車"}},
      {"王", 5, {"王"}},  // a character wider than the room still stands
      {"短", 100, {"短"}},
  };
  for (const Case& c : cases) {
    // The line height of 12 makes the total height 12 per line, for example 36 for three lines.
    WrappedText w = wrap_text_with(c.text, c.width, 12.0f, ten_per_char);
    EXPECT_EQ(w.lines, c.lines) << c.text;
    EXPECT_FLOAT_EQ(w.height, 12.0f * static_cast<float>(c.lines.size())) << c.text;
  }
  // Turns the status separator into line breaks, for a stacked layout.
  EXPECT_EQ(replace_all("籤筒 3 筆　｜　按空白鍵", "　｜　", "\n"), "籤筒 3 筆\n按空白鍵");
}

// ---- the overlay ----
TEST(ResultOverlay, ButtonsTitlesAndActions) {
  using Labels = std::vector<std::string>;
  // With one winner there are three buttons. The redraw wording is 不在場 when the second or third
  // flag is set; otherwise the fourth flag chooses between 換一個 and 不要這個.
  EXPECT_EQ(overlay_button_labels(1, true, false, false),
            (Labels{"再抽一次", "不在場，補抽", "收起"}));
  EXPECT_EQ(overlay_button_labels(1, false, true, true),
            (Labels{"再抽一次", "不在場，補抽", "收起"}));
  EXPECT_EQ(overlay_button_labels(1, false, false, false),
            (Labels{"再抽一次", "不要這個，重抽", "收起"}));
  EXPECT_EQ(overlay_button_labels(1, false, false, true), (Labels{"再抽一次", "換一個", "收起"}));
  // With five winners the redraw button is left out entirely.
  EXPECT_EQ(overlay_button_labels(5, true, true, false), (Labels{"再抽一次", "收起"}));
  // Maps each label back to its action, so every redraw wording leads to the same Redraw.
  for (const char* redraw : {"不在場，補抽", "不要這個，重抽", "換一個"})
    EXPECT_EQ(overlay_action_for_label(redraw), OverlayAction::Redraw);
  EXPECT_EQ(overlay_action_for_label("收起"), OverlayAction::Close);
  EXPECT_EQ(overlay_action_for_label("再抽一次"), OverlayAction::DrawAgain);

  EXPECT_EQ(overlay_title("頭獎", "機車", false, 1, "尾牙"), "恭喜　頭獎　機車");
  // An empty prize text is dropped rather than leaving a trailing separator.
  EXPECT_EQ(overlay_title("頭獎", "", true, 3, "尾牙"), "恭喜　頭獎");
  EXPECT_EQ(overlay_title("", "", true, 1, "尾牙"), "恭喜中獎");
  EXPECT_EQ(overlay_title("", "", false, 2, "尾牙"), "恭喜中獎");
  EXPECT_EQ(overlay_title("", "", false, 1, "今天吃什麼"), "今天吃什麼，就決定是");
}

TEST(ResultOverlay, WinnersSkipStaleIndexes) {
  std::vector<DrawRecord> records(3);
  records[0].winner = "甲";
  records[2].winner = "丙";
  // Indexes follow the given order (2, then 0); 7 is past the three records and is skipped.
  EXPECT_EQ(press_winners(records, {2, 7, 0}), (std::vector<std::string>{"丙", "甲"}));
}

TEST(ResultOverlay, CardSizeByStageShape) {
  struct Case {
    float w, h;
    std::size_t n;
    float card_w, card_h;
  } cases[] = {
      {800, 400, 1, 704, 368},      // low stage
      {800, 600, 3, 704, 492},      // several winners
      {400, 720, 1, 376, 374.4f},   // portrait, one winner
      {1000, 700, 1, 880, 434},     // wide, one winner
      {2000, 1400, 2, 1500, 1000},  // capped
  };
  for (const Case& c : cases) {
    // Time 2.0 and one to three winners; the card is centred horizontally. Examples: 0.88 × 800
    // gives 704, 0.88 × 1000 gives 880, and the 2000 × 1400 stage stops at 1500 × 1000.
    OverlayLayout l = overlay_layout({0, 0, c.w, c.h}, 2.0f, c.n, false, false);
    EXPECT_NEAR(l.card.width(), c.card_w, 0.01f) << c.w << "x" << c.h;
    EXPECT_NEAR(l.card.height(), c.card_h, 0.01f) << c.w << "x" << c.h;
    EXPECT_NEAR((l.card.x0 + l.card.x1) / 2, c.w / 2, 0.01f);
    // `u` is one hundredth of the card's shorter side, the unit the overlay measures in.
    EXPECT_NEAR(l.u, std::min(c.card_w, c.card_h) / 100.0f, 1e-4f);
  }
}

TEST(ResultOverlay, PopInDimAndButtonsOverTime) {
  // The pop-in starts at 0.05 scale, overshoots past 1.05 near 0.3, and rests at 1 from 0.45 on.
  EXPECT_FLOAT_EQ(overlay_pop_scale(0.0f), 0.05f);
  EXPECT_GT(overlay_pop_scale(0.3f), 1.05f);  // overshoots
  EXPECT_FLOAT_EQ(overlay_pop_scale(0.45f), 1.0f);
  EXPECT_FLOAT_EQ(overlay_pop_scale(3.0f), 1.0f);

  const ViewRect stage{0, 0, 1000, 700};
  // At 0.1 only the dim has begun (alpha 60) and there is no content; at 0.35 the buttons are
  // still absent.
  OverlayLayout early = overlay_layout(stage, 0.1f, 1, false, false);
  EXPECT_EQ(early.dim_alpha, 60);
  EXPECT_FALSE(early.content);
  EXPECT_TRUE(overlay_layout(stage, 0.35f, 1, false, false).buttons.empty());

  OverlayLayout l = overlay_layout(stage, 1.0f, 1, false, false);
  EXPECT_EQ(l.dim_alpha, 150);
  EXPECT_TRUE(l.content);
  ASSERT_EQ(l.buttons.size(), 3u);
  // 0.26 × 880 = 228.8 wide, 14 apart, 47.74 high, centred on the card.
  EXPECT_NEAR(l.buttons[0].width(), 228.8f, 0.01f);
  EXPECT_NEAR(l.buttons[1].x0 - l.buttons[0].x1, 14.0f, 0.01f);
  EXPECT_NEAR(l.buttons[0].height(), 47.74f, 0.01f);
  EXPECT_NEAR((l.buttons[0].x0 + l.buttons[2].x1) / 2, 500.0f, 0.01f);
  EXPECT_NEAR((l.buttons[0].y0 + l.buttons[0].y1) / 2, l.card.y1 - 0.045f * 434 - 0.85f * 47.74f,
              0.01f);
  // Particles are at 0.2 opacity at t = 1 and gone by 1.3.
  EXPECT_NEAR(l.particle_opacity, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(overlay_layout(stage, 1.3f, 1, false, false).particle_opacity, 0.0f);
}

TEST(ResultOverlay, WinnerGrid) {
  // Ideographs count 1 em each and Latin letters 0.6: "Bob" is 1.8, and "A王" is 0.6 + 1.
  EXPECT_FLOAT_EQ(name_width_em("王小明"), 3.0f);
  EXPECT_FLOAT_EQ(name_width_em("Bob"), 1.8f);
  EXPECT_FLOAT_EQ(name_width_em("A王"), 1.6f);

  const ViewRect box{100, 50, 900, 450};
  struct Case {
    std::size_t n;
    std::size_t columns, rows;
    float size;
  } cases[] = {
      {25, 5, 5, 52.8f},  // six columns tie with five: the smaller count wins
      {23, 6, 4, 56.0f},
      {2, 2, 1, 160.0f},  // capped at 16u
  };
  for (const Case& c : cases) {
    std::vector<std::string> names(c.n, "小明");
    // The box is 800 × 400 and the last argument is the unit, so the 16u cap is 160, reached with
    // two names.
    WinnerGrid g = winner_grid(names, box.width(), box.height(), 10.0f);
    EXPECT_EQ(g.columns, c.columns) << c.n;
    EXPECT_EQ(g.rows, c.rows) << c.n;
    EXPECT_NEAR(g.size, c.size, 0.01f) << c.n;
  }
  // The last row of 23 holds five and is centred.
  std::vector<std::string> names(23, "小明");
  // 23 names in six columns leave 3 full rows and a last row of five, beginning at index 18.
  WinnerGrid g = winner_grid(names, box.width(), box.height(), 10.0f);
  auto centre_x = [&](std::size_t i) {
    ViewRect p = winner_plate(g, box, i, names.size());
    return (p.x0 + p.x1) / 2;
  };
  // Each column is 800/6 wide, so plate 0 is centred half a column, 800/12, in from the box.
  EXPECT_NEAR(centre_x(0), 100 + 800.0f / 12, 0.01f);
  // The short last row shifts right by half a column, which puts indexes 18 to 22 symmetric about
  // the box centre x = 500.
  EXPECT_NEAR(centre_x(18), 100 + 800.0f / 12 + 800.0f / 12, 0.01f);
  EXPECT_NEAR(centre_x(22) - 500.0f, 500.0f - centre_x(18), 0.01f);
  // Plates take 0.95 of the column width. Their height is the smaller of 1.45 × 56 and 0.92 of the
  // 100-high row.
  ViewRect plate = winner_plate(g, box, 0, names.size());
  EXPECT_NEAR(plate.width(), 0.95f * 800 / 6, 0.01f);
  EXPECT_NEAR(plate.height(), std::min(1.45f * 56.0f, 0.92f * 100.0f), 0.01f);

  // The cases fit plate i starting at 0.35 + 0.05·i and rising over 0.15: plate 4 starts at 0.55
  // and is half visible at 0.625.
  EXPECT_NEAR(winner_fade(0.35f, 0), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(winner_fade(0.5f, 0), 1.0f);
  EXPECT_NEAR(winner_fade(0.55f, 4), 0.0f, 1e-5f);
  EXPECT_NEAR(winner_fade(0.625f, 4), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace kv
