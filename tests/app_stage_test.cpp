// A whole press through the App's frames, headless (ImGui context with a built
// font atlas, no GL) and on a fake clock: Space starts three draws on a
// no-repeat list with ranks, each draw is saved at once, the overlay takes the
// pointer, and its "收起" moves the list on to the next rank with places.
#include <gtest/gtest.h>
#include <imgui.h>

#include <set>

#include "app/frame.h"
#include "app_headless.h"
#include "model/data_file.h"
#include "model/pot.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "stage/overlay.h"
#include "stage/paint.h"
#include "stage/renderer_services.h"
#include "stage/stage_frame.h"

namespace kv {
namespace {

class StageFrames : public testing_headless::HeadlessAppTest {
 protected:
  StageFrames() : HeadlessAppTest({.folder = "kv-stage-frames-", .delta_time = 1.0f / 30.0f}) {}

  static constexpr const char* kDataName = "Korvane-Ruvella資料.dat";
  std::string data_path() const { return dir.file(kDataName); }

  void frame(double t, FrameInput input = {}) {
    input.time = t;
    app_frame(input, /*schedule=*/true);
  }
  // A primary click at `p`: hover, press, release, one frame each.
  void click(double& t, ImVec2 p) {
    testing_headless::click_frames(p, [&] { frame(t += 1.0 / 30.0); });
  }
};

TEST_F(StageFrames, WholePressOfThreeDrawsOnANoRepeatListWithRanks) {
  SaveData start;
  DrawList list;
  list.id = 3;
  list.name = "春酒";
  list.no_repeat = true;
  list.per_press = 3;
  list.prizes = {Prize{"頭獎", "機車", 11, 3}, Prize{"二獎", "電扇", 12, 2}};
  list.text = "甲\n乙\n丙\n丁\n戊\n己\n";
  start.lists = {list};
  start.spin_seconds = 2.0f;
  ASSERT_TRUE(write_data_file(start, data_path()).ok());

  LaunchOptions launch;
  launch.full = true;  // the stage fills the window
  create_app_from(kDataName, launch);
  ASSERT_EQ(app->data.lists.size(), 1u);

  double t = 0.5;
  frame(t);
  FrameInput space;
  space.space_pressed = true;
  frame(t = 1.0, space);
  ASSERT_TRUE(std::holds_alternative<Spinning>(app->phase));

  std::size_t seen = 0;
  while (!std::holds_alternative<ResultsShown>(app->phase) && t < 60.0) {
    frame(t += 1.0 / 30.0);
    if (app->data.records.size() != seen) {
      seen = app->data.records.size();
      SaveData saved = load_data_file(data_path()).data;
      ASSERT_EQ(saved.records.size(), seen) << "each draw is saved at once";
      EXPECT_EQ(saved.records.back().winner, app->data.records.back().winner);
    }
  }
  ASSERT_TRUE(std::holds_alternative<ResultsShown>(app->phase));
  ASSERT_EQ(app->data.records.size(), 3u);
  std::set<std::string> winners;
  for (const DrawRecord& r : app->data.records) {
    winners.insert(r.winner);
    EXPECT_EQ(r.prize_id, 11u);
    EXPECT_EQ(r.prize, "機車");
  }
  EXPECT_EQ(winners.size(), 3u);
  EXPECT_EQ(app->derived.pot.size(), 3u);

  // Let the overlay settle, then click where the start button is: the overlay
  // takes the pointer, so nothing happens.
  const double since = std::get<ResultsShown>(app->phase).since;
  while (t < since + 1.0) frame(t += 1.0 / 30.0);
  const ViewRect stage{0, 0, 1280, 820};
  const ViewRect start_button = stage_layout(stage, false, false).start_button;
  click(t,
        ImVec2((start_button.x0 + start_button.x1) / 2, (start_button.y0 + start_button.y1) / 2));
  ASSERT_TRUE(std::holds_alternative<ResultsShown>(app->phase));
  EXPECT_EQ(app->data.records.size(), 3u);

  // "收起".
  const OverlayLayout overlay = overlay_layout(stage, static_cast<float>(t - since), 3, true, true);
  ASSERT_EQ(overlay.labels.size(), 2u);
  ASSERT_EQ(overlay.labels[1], "收起");
  const ViewRect close = overlay.buttons[1];
  click(t, ImVec2((close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2));
  EXPECT_TRUE(std::holds_alternative<Idle>(app->phase));
  EXPECT_EQ(app->data.lists[0].cursor, 1u) << "the full rank gives way to the next";
  EXPECT_EQ(app->data.records.size(), 3u);

  // The move is saved by the debounced save.
  for (int i = 0; i < 40; ++i) frame(t += 1.0 / 30.0);
  EXPECT_EQ(load_data_file(data_path()).data.lists[0].cursor, 1u);
}

// While the result card scales in, its title and winner's name are handed
// over to be drawn as the still card's finished pictures, scaled about the
// stage's centre by the card's scale; the pictures are asked for ahead,
// while the results wait to be shown, and are the very texts (place, size,
// outline) that the still card paints.
TEST_F(StageFrames, PoppingCardDrawsTheStillCardsTextsScaled) {
  SaveData start;
  DrawList list;
  list.id = 1;
  list.name = "尾牙";
  list.text = "王小明\n";
  start.lists = {list};
  start.records.push_back(DrawRecord{"t", 1, false, true, "", "", "王小明", 1, ""});
  ASSERT_TRUE(write_data_file(start, data_path()).ok());
  LaunchOptions launch;
  launch.full = true;  // the stage fills the window: its centre is the window's
  create_app_from(kDataName, launch);

  struct Seen {
    std::string text;
    ImVec2 pos;
    float size = 0, outline = 0, scale = 0;
    ImVec2 centre;
    double now = 0;
  };
  static std::vector<Seen> prepared, scaled, painted;
  static const App* shown = nullptr;
  prepared.clear(), scaled.clear(), painted.clear();
  shown = app.get();
  const double since = 2.0;
  {
    const ScopedRendererServices pictures({
        .outlined_text_painter =
            [](ImDrawList*, const OutlinedText& t) {
              painted.push_back(
                  Seen{std::string(t.text), t.pos, t.font.size, t.outline, 0, {}, shown->now});
              return false;
            },
        .outlined_text_scaler =
            [](ImDrawList*, const OutlinedText& t, ImVec2 centre, float scale) {
              scaled.push_back(Seen{std::string(t.text), t.pos, t.font.size, t.outline, scale,
                                    centre, shown->now});
              return true;
            },
        .outlined_text_preparer =
            [](ImDrawList*, const OutlinedText& t) {
              prepared.push_back(
                  Seen{std::string(t.text), t.pos, t.font.size, t.outline, 0, {}, shown->now});
            },
    });
    app->press.records = {0};
    app->phase = ResultsShown{since};
    for (double t = 1.5; t < since + 0.49; t += 1.0 / 60.0) frame(t);
  }

  // The still card's texts: painted once the pop-in is over and before the
  // name starts to bob.
  auto pop_scale = [&](const Seen& s) {
    return overlay_pop_scale(static_cast<float>(s.now - since));
  };
  std::vector<Seen> still;
  for (const Seen& s : painted)
    if (pop_scale(s) == 1.0f && s.text != "尾牙") still.push_back(s);
  ASSERT_GE(still.size(), 2u);
  auto is_still = [&](const Seen& s) {
    for (const Seen& k : still)
      if (k.text == s.text && k.pos.x == s.pos.x && k.pos.y == s.pos.y && k.size == s.size &&
          k.outline == s.outline)
        return true;
    return false;
  };
  std::set<std::string> ahead;
  for (const Seen& s : prepared) {
    EXPECT_TRUE(is_still(s)) << s.text << " at " << s.now;
    if (s.now < since) ahead.insert(s.text);
  }
  EXPECT_EQ(ahead, (std::set<std::string>{"尾牙，就決定是", "王小明"}));
  ASSERT_FALSE(scaled.empty());
  std::set<std::string> scaled_texts;
  for (const Seen& s : scaled) {
    scaled_texts.insert(s.text);
    EXPECT_TRUE(is_still(s)) << s.text << " at " << s.now;
    EXPECT_EQ(s.centre.x, 640.0f);
    EXPECT_EQ(s.centre.y, 410.0f);
    EXPECT_EQ(s.scale, pop_scale(s));
    EXPECT_NE(s.scale, 1.0f) << "a still card is painted, not scaled";
  }
  EXPECT_EQ(scaled_texts, (std::set<std::string>{"尾牙，就決定是", "王小明"}));
  // Nothing of the card's texts is painted while it scales.
  for (const Seen& s : painted)
    EXPECT_TRUE(s.text == "尾牙" || pop_scale(s) == 1.0f) << s.text << " at " << s.now;
}

// A whole desktop frame over long texts read from a data file: the list's name
// of `name_chars` characters (shown in the stage title, the list bar and the
// list tab), its rank's name and prize and the one winner of the press on the
// result overlay of `other_chars` each (the rules tab's fields, the title, the
// status line, the winner). Returns the frame's vertices.
class LongTextFrames : public testing_headless::HeadlessAppTest {
 protected:
  LongTextFrames() : HeadlessAppTest({.folder = "kv-long-text-"}) {}

  int frame_vertices(std::size_t name_chars, std::size_t other_chars) {
    auto text = [](std::size_t n) {
      std::string s;
      s.reserve(n * 3);
      for (std::size_t i = 0; i < n; ++i) s += i % 2 ? "長" : "名";
      return s;
    };
    SaveData start;
    DrawList list;
    list.id = 1;
    list.name = text(name_chars);
    list.prizes = {Prize{text(other_chars), text(other_chars), 1, 3}};
    list.text = "甲\n乙\n";
    start.lists = {list};
    start.records.push_back(DrawRecord{"t", 1, false, true, "", "", text(other_chars), 1, ""});
    const std::string file = "data-" + std::to_string(name_chars) + ".dat";
    EXPECT_TRUE(write_data_file(start, dir.file(file)).ok());
    create_app_from(file);
    EXPECT_EQ(app->data.lists[0].name.size(), list.name.size()) << "the stored name stays whole";
    app->ui.tab = 1;
    app->press.records = {0};
    app->phase = ResultsShown{1.0};
    FrameInput input;
    for (double t : {0.5, 2.5, 2.6}) {
      input.time = t;
      app_frame(input);
    }
    EXPECT_TRUE(overlay_visible(app->phase, app->now));
    return ImGui::GetDrawData()->TotalVtxCount;
  }
};

TEST_F(LongTextFrames, DrawDataDoesNotGrowWithTheLengthOfATextOnShow) {
  const int shortish = frame_vertices(4'000, 4'000);
  const int huge = frame_vertices(2'000'000, 200'000);
  EXPECT_GT(shortish, 0);
  EXPECT_EQ(huge, shortish);
  // Far below the glyphs of the texts themselves.
  EXPECT_LT(huge, 200'000);
}

}  // namespace
}  // namespace kv
