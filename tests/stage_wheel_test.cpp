// The wheel's geometry: the cell painted under the pointer, the cell colours,
// the lights and the pointer's kick, how names are written into the cells, and
// a headless frame that paints the wheel, takes a hub click and hands its
// turning part to a picture painter.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/app.h"
#include "model/text_util.h"
#include "model/wheel.h"
#include "stage/glyph_cache.h"
#include "stage/paint.h"
#include "stage/picture.h"
#include "stage/renderer_services.h"
#include "stage/wheel_view.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<Entry> cells_of(std::size_t n, bool mixed_weights) {
  std::vector<Entry> cells;
  for (std::size_t i = 0; i < n; ++i)
    cells.push_back({"c" + std::to_string(i),
                     mixed_weights ? static_cast<std::uint32_t>(1 + (i * 7) % 13) : 1u});
  return cells;
}

bool same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// ---- the cell under the pointer ----

// A show lands 8 %, 50 % or 92 % of the way across the winner's cell. The rule
// that picks the winner's cell and the rule that picks the cell at rest must
// both give the winner's (the painted wheel is checked by WheelFrame below).
TEST(WheelPointer, EveryLandingPointIsInsideTheWinnersCell) {
  for (bool mixed : {false, true}) {
    for (std::size_t n = 1; n <= 120; ++n) {
      const auto cells = cells_of(n, mixed);
      for (std::size_t i = 0; i < n; ++i) {
        for (float u : {0.0f, 0.5f, 1.0f}) {  // 8 %, 50 %, 92 % across the cell
          for (double start : {-0.3, 987.6}) {
            const WheelLanding l = wheel_landing_at(cells, i, start, 6.0, u);
            const double rest = wheel_rest_rotation(l.to_angle);
            SCOPED_TRACE(testing::Message() << "n=" << n << " cell=" << i << " u=" << u
                                            << " mixed=" << mixed << " start=" << start);
            ASSERT_EQ(pointer_cell(cells, l.to_angle), i);
            ASSERT_EQ(pointer_cell(cells, rest), i);
          }
        }
      }
    }
  }
}

// ---- colours ----

TEST(WheelColours, PaletteAndTheLastCellNextToTheFirst) {
  const Rgba red{210, 26, 42, 255}, yellow{248, 201, 78, 255}, cream{255, 238, 204, 255};
  const Rgba pale{255, 241, 214, 255}, dark{92, 10, 16, 255};
  struct Case {
    std::size_t i, count;
    Rgba fill, text;
  };
  const Case cases[] = {
      {0, 1, red, pale},  // a single cell is red all round
      {1, 2, yellow, dark},
      {5, 6, {255, 168, 60, 255}, dark},
      {6, 7, cream, dark},  // would be red next to the first red
      {6, 8, red, pale},    // not the last: keeps its palette colour
      {12, 13, cream, dark},
      {4, 5, {168, 18, 72, 255}, pale},
      {2, 9, {232, 106, 34, 255}, pale},
  };
  for (const Case& c : cases) {
    const WheelCellColours got = wheel_cell_colours(c.i, c.count);
    EXPECT_TRUE(same(got.fill, c.fill)) << c.i << " of " << c.count;
    EXPECT_TRUE(same(got.text, c.text)) << c.i << " of " << c.count;
  }
}

TEST(WheelColours, HubShadeAndBlink) {
  struct Case {
    Rgba fill, inner, blink;
  };
  const Case cases[] = {
      {{210, 26, 42, 255}, {164, 20, 33, 255}, {230, 129, 138, 255}},
      {{255, 238, 204, 255}, {199, 186, 159, 255}, {255, 246, 227, 255}},
      {{0, 0, 0, 0}, {0, 0, 0, 56}, {115, 115, 115, 115}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(wheel_inner_colour(c.fill), c.inner));
    EXPECT_TRUE(same(wheel_blink_colour(c.fill), c.blink));
  }
}

TEST(WheelGeometry, RingStepsPerCell) {
  EXPECT_EQ(wheel_cell_steps(6.2831855f), 105);
  EXPECT_EQ(wheel_cell_steps(0.06f), 1);
  EXPECT_EQ(wheel_cell_steps(0.0601f), 2);
  EXPECT_EQ(wheel_cell_steps(0.0f), 1);
  EXPECT_EQ(wheel_cell_steps(6.2831855f / 120.0f), 1);
}

// ---- area, lights and pointer ----

TEST(WheelGeometry, AreaAndRadius) {
  const ViewRect stage{0, 0, 1280, 800};
  const ViewRect normal = stage_view_area(stage, 60, 92, std::nullopt);
  EXPECT_FLOAT_EQ(normal.y0, 90);
  EXPECT_FLOAT_EQ(normal.y1, 800 - 92 - 12);
  EXPECT_FLOAT_EQ(normal.x1, 1280);
  const ViewRect side = stage_view_area(stage, 60, 92, 960.0f);
  EXPECT_FLOAT_EQ(side.x1, 960);
  EXPECT_FLOAT_EQ(side.y0, 6);
  EXPECT_FLOAT_EQ(side.y1, 794);

  struct Case {
    ViewRect area;
    float r, cx, cy;
  };
  const Case cases[] = {
      {{0, 0, 1000, 468}, 200, 500, 242},     // height decides
      {{100, 0, 572, 2000}, 200, 336, 1008},  // width decides
      {{10, 10, 10, 10}, 0, 10, 10},          // nothing to draw on
      {{0, 0, 100, -50}, 0, 50, -25},
  };
  for (const Case& c : cases) {
    const WheelLayout w = wheel_layout(c.area);
    EXPECT_NEAR(w.r, c.r, 1e-3);
    EXPECT_NEAR(w.cx, c.cx, 1e-3);
    EXPECT_NEAR(w.cy, c.cy, 1e-3);
  }
}

TEST(WheelLights, RunningPairsWhileSpinningAlternateOtherwise) {
  auto lit = [](bool spinning, bool highlighted, double now) {
    std::string s;
    for (int k = 0; k < 8; ++k) s += wheel_light_lit(k, spinning, highlighted, now) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(lit(true, false, 0.0), "11001100");
  EXPECT_EQ(lit(true, false, 1.0 / 14.0 - 1e-6), "01100110");  // one light on
  EXPECT_EQ(lit(true, true, 0.5), lit(true, false, 0.5));      // the highlight does not matter
  EXPECT_EQ(lit(false, false, 0.0), "10101010");
  EXPECT_EQ(lit(false, false, 0.7), "01010101");  // 1.6 swaps a second
  EXPECT_EQ(lit(false, false, 0.5), "10101010");
  EXPECT_EQ(lit(false, true, 0.2), "01010101");  // 6 swaps a second with a winner
  EXPECT_EQ(lit(false, true, 0.34), "10101010");
}

TEST(WheelPointer, KickFallsBackWithinNinetyMilliseconds) {
  struct Case {
    double now, tick;
    float kick;
  };
  const Case cases[] = {
      {5.0, 5.0, 0.3f}, {5.045, 5.0, 0.15f}, {5.09, 5.0, 0.0f},
      {6.0, 5.0, 0.0f}, {0.0, -9.0, 0.0f},   {4.9, 5.0, 0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(wheel_pointer_kick(c.now, c.tick), c.kick, 1e-5);
}

TEST(WheelText, SampleNote) {
  EXPECT_EQ(wheel_sample_note(150), "名單 150 筆，轉盤只畫其中 120 格；抽籤是全部一起抽");
}

// ---- labels ----

// A stand-in for the font: every character is `size` wide at font size `size`.
float fake_width(std::string_view text, float size) {
  return static_cast<float>(char_count(text)) * size;
}

WheelCellSpan span_of(std::size_t i, std::size_t n) {
  return wheel_cell_spans(cells_of(n, false))[i];
}

double angle_of(ImVec2 p, const WheelLayout& w) { return std::atan2(p.y - w.cy, p.x - w.cx); }
double radius_of(ImVec2 p, const WheelLayout& w) { return std::hypot(p.x - w.cx, p.y - w.cy); }
double wrapped(double a) { return std::remainder(a, 2 * kPi); }

const WheelLayout kWheel{400, 300, 200};

TEST(WheelLabels, LayoutKindByName) {
  struct Case {
    std::string name;
    std::size_t cells;
    WheelCellLabel::Kind kind;
    std::string text;  // for radial lines
  };
  using K = WheelCellLabel::Kind;
  const Case cases[] = {
      {"王小明", 6, K::Stacked, ""},
      {"Alice", 6, K::Radial, "Alice"},
      {"王小明2", 6, K::Radial, "王小明2"},     // a digit breaks the stack
      {"一二三四五六七八", 6, K::Stacked, ""},  // eight still stack
      {"一二三四五六七八九", 6, K::Radial, "一二三四五六七八九"},
      {"すずき", 6, K::Stacked, ""},  // kana stack too
      {"ABCDEFGHIJKLMNOPQRST", 6, K::Radial, "ABCDEFGHIJKLM…"},
      {"", 6, K::None, ""},
      {"王小明", 120, K::None, ""},  // too thin to read
      {"Alice", 120, K::None, ""},
  };
  for (const Case& c : cases) {
    const WheelCellLabel l =
        wheel_cell_label(c.name, 0.0f, span_of(0, c.cells).end, 0.0, kWheel, false, fake_width);
    EXPECT_EQ(l.kind, c.kind) << c.name << " in " << c.cells;
    if (c.kind == K::Radial) {
      EXPECT_EQ(l.text, c.text);
    }
  }
}

TEST(WheelLabels, StackedCharactersRunDownTheRadiusFromTheRim) {
  for (std::size_t n : {1u, 3u, 6u, 30u, 60u}) {
    for (double rotation : {0.0, 2.5, -40.0}) {
      const WheelCellSpan span = span_of(n > 1 ? 1 : 0, n);
      const WheelCellLabel l =
          wheel_cell_label("王小明", span.start, span.end, rotation, kWheel, false, fake_width);
      SCOPED_TRACE(testing::Message() << n << " cells, rotation " << rotation);
      ASSERT_EQ(l.kind, WheelCellLabel::Kind::Stacked);
      ASSERT_EQ(l.glyphs.size(), 3u);
      EXPECT_EQ(l.glyphs[0].text, "王");
      EXPECT_EQ(l.glyphs[2].text, "明");
      const double mid = (span.start + span.end) / 2.0 + rotation;
      const double h = std::min((span.end - span.start) / 2.0, kPi / 2);
      double last = 1e9;
      for (const WheelLabelGlyph& g : l.glyphs) {
        EXPECT_NEAR(wrapped(angle_of(g.centre, kWheel) - mid), 0.0, 1e-4);
        const double r = radius_of(g.centre, kWheel);
        EXPECT_LT(r, last);
        EXPECT_LE(r + l.font_size / 2, 0.935 * kWheel.r + 1.0);  // stays inside the rim
        last = r;
      }
      // The innermost character fits the cell's chord where it stands.
      EXPECT_LE(l.font_size, 2 * (last - l.font_size / 2) * std::sin(h) * 1.05 + 1.0);
      EXPECT_NEAR(wrapped(l.angle - mid - kPi / 2), 0.0, 1e-4);
      EXPECT_LE(l.font_size, 25.0f);  // 0.125 r
    }
  }
}

TEST(WheelLabels, BigTextSettingRaisesTheLargestSize) {
  const WheelCellSpan span = span_of(0, 4);
  EXPECT_EQ(wheel_cell_label("王", span.start, span.end, 0.0, kWheel, false, fake_width).font_size,
            25.0f);
  EXPECT_EQ(wheel_cell_label("王", span.start, span.end, 0.0, kWheel, true, fake_width).font_size,
            31.0f);
  EXPECT_EQ(wheel_cell_label("Al", span.start, span.end, 0.0, kWheel, true, fake_width).font_size,
            31.0f);
}

TEST(WheelLabels, RadialLineStartsAtTheRimAndFitsTheRoom) {
  const double room = 0.685 * kWheel.r;
  struct Case {
    std::string name;
    std::size_t cells;
  };
  const Case cases[] = {
      {"Al", 6}, {"Alexander", 6}, {"ABCDEFGHIJKLMNOPQRST", 3}, {"Bob Smith", 40}, {"王小明2", 12}};
  for (const Case& c : cases) {
    const WheelCellSpan span = span_of(c.cells - 1, c.cells);
    const WheelCellLabel l =
        wheel_cell_label(c.name, span.start, span.end, 1.0, kWheel, false, fake_width);
    SCOPED_TRACE(c.name);
    ASSERT_EQ(l.kind, WheelCellLabel::Kind::Radial);
    EXPECT_EQ(l.width, fake_width(l.text, l.font_size));
    EXPECT_LE(l.width, room + 1.0);
    EXPECT_GE(l.font_size, 6.0f);
    const double mid = (span.start + span.end) / 2.0 + 1.0;
    EXPECT_NEAR(wrapped(angle_of(l.centre, kWheel) - mid), 0.0, 1e-4);
    // The line's outer end touches the label's outer radius.
    EXPECT_NEAR(radius_of(l.centre, kWheel) + l.width / 2, 0.935 * kWheel.r, 1e-2);
    // It reads from the rim towards the hub.
    EXPECT_NEAR(wrapped(l.angle - mid - kPi), 0.0, 1e-4);
  }
}

TEST(WheelLabels, TooLongForTheRoomShrinksOrDisappears) {
  // 14 characters at 25 points are 350 wide, more than 137: shrunk to fit.
  const WheelLayout w = kWheel;
  const WheelCellLabel l =
      wheel_cell_label("ABCDEFGHIJKLMN", 0.0f, span_of(0, 2).end, 0.0, w, false, fake_width);
  ASSERT_EQ(l.kind, WheelCellLabel::Kind::Radial);
  EXPECT_LT(l.font_size, 10.0f);
  // On a small wheel the same name would need less than 6.5 points: no label.
  const WheelLayout small{100, 100, 60};
  EXPECT_EQ(
      wheel_cell_label("ABCDEFGHIJKLMN", 0.0f, span_of(0, 2).end, 0.0, small, false, fake_width)
          .kind,
      WheelCellLabel::Kind::None);
}

// ---- a painted frame ----

class WheelFrame : public testing::Test {
 protected:
  void SetUp() override { testing_headless::start_headless_stage(); }
  void TearDown() override { testing_headless::end_headless_stage(); }

  // One frame with the wheel painted in a full-window panel; the mouse at
  // `mouse`, held down or not.
  WheelViewClicks frame(ImVec2 mouse, bool down, std::size_t* vertices = nullptr,
                        std::vector<ImDrawVert>* copy = nullptr) {
    const WheelViewClicks c = testing_headless::stage_view_frame(mouse, down, [&](ImDrawList* dl) {
      const WheelViewClicks painted = paint_wheel_view(dl, view, app);
      if (vertices) *vertices = static_cast<std::size_t>(dl->VtxBuffer.Size);
      if (copy) copy->assign(dl->VtxBuffer.begin(), dl->VtxBuffer.end());
      return painted;
    });
    app.now += 1.0 / 60.0;
    return c;
  }

  StageViewFrame view{
      {0, 0, 1280, 820}, stage_view_area({0, 0, 1280, 820}, 61, 94, std::nullopt), 94, false};
  App app;
};

// The cell under the pointer as painted: the pointer's tip is the lowest
// point of its dark outer triangle, and the cell there is read from the ring
// mesh (the triangles whose corners all lie on the hub edge, 0.14 r, or the
// rim, r) as the colour of its rim corners. Sampled just inside the tip and
// halfway to the hub.
struct PaintedUnderPointer {
  bool found = false;
  ImU32 at_tip = 0, halfway = 0;
};

PaintedUnderPointer painted_under_pointer(const ImDrawList* dl, const WheelLayout& w) {
  PaintedUnderPointer out;
  const ImU32 pointer_dark = straight_colour(Rgba{72, 6, 14, 255});
  float tip_y = -1e9f;
  float tip_x = 0.0f;
  for (const ImDrawVert& v : dl->VtxBuffer) {
    if (v.col == pointer_dark && v.pos.y > tip_y) {
      tip_y = v.pos.y;
      tip_x = v.pos.x;
    }
  }
  if (tip_y < -1e8f) return out;
  const ImVec2 tip{tip_x, tip_y + 2.0f};
  const ImVec2 hub_edge{w.cx, w.cy - 0.215f * w.r};
  const ImVec2 halfway{(tip.x + hub_edge.x) / 2, (tip.y + hub_edge.y) / 2};

  auto radius = [&](ImVec2 p) { return std::hypot(p.x - w.cx, p.y - w.cy); };
  auto on_ring = [&](ImVec2 p) {
    const float d = radius(p);
    return std::abs(d - w.r) < 0.05f || std::abs(d - 0.14f * w.r) < 0.05f;
  };
  auto holds = [](const ImVec2& a, const ImVec2& b, const ImVec2& c, ImVec2 p) {
    auto side = [&](ImVec2 u, ImVec2 v) {
      return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
    };
    const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
  };
  bool tip_found = false, half_found = false;
  for (const ImDrawCmd& cmd : dl->CmdBuffer) {
    for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
      const ImDrawVert* v[3];
      for (int k = 0; k < 3; ++k)
        v[k] = &dl->VtxBuffer[static_cast<int>(
            cmd.VtxOffset + dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e + k)])];
      if (!on_ring(v[0]->pos) || !on_ring(v[1]->pos) || !on_ring(v[2]->pos)) continue;
      ImU32 rim_colour = 0;
      for (const ImDrawVert* x : v)
        if (std::abs(radius(x->pos) - w.r) < 0.05f) rim_colour = x->col;
      if (holds(v[0]->pos, v[1]->pos, v[2]->pos, tip)) {
        out.at_tip = rim_colour;
        tip_found = true;
      }
      if (holds(v[0]->pos, v[1]->pos, v[2]->pos, halfway)) {
        out.halfway = rim_colour;
        half_found = true;
      }
    }
  }
  out.found = tip_found && half_found;
  return out;
}

// The wheel as a show leaves it, painted with the winner's cell blinking (its
// colour is then like no other cell's): the pointer stands on that colour,
// both at the end of the show and at rest.
TEST_F(WheelFrame, ThePointerStandsOnTheWinnersPaintedCell) {
  const WheelLayout w = wheel_layout(view.area);
  app.phase = Idle{};
  app.wheel.last_tick_at = -100.0;  // the pointer hangs straight down
  for (bool mixed : {false, true}) {
    for (std::size_t n : {1u, 2u, 3u, 5u, 7u, 13u, 24u, 25u, 60u, 61u, 119u, 120u}) {
      app.wheel.cells = cells_of(n, mixed);
      for (std::size_t i = 0; i < n; ++i) {
        const ImU32 winner = straight_colour(wheel_blink_colour(wheel_cell_colours(i, n).fill));
        for (float u : {0.0f, 0.5f, 1.0f}) {
          const double start = u == 0.5f ? 987.6 : -0.3;
          const WheelLanding l = wheel_landing_at(app.wheel.cells, i, start, 6.0, u);
          for (double rotation : {l.to_angle, wheel_rest_rotation(l.to_angle)}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " cell=" << i << " u=" << u
                                            << " mixed=" << mixed << " rotation=" << rotation);
            app.wheel.rotation = rotation;
            app.wheel.highlighted_cell = i;
            app.now = 0.1;  // the blink is on while sin(5 now) > 0
            PaintedUnderPointer got;
            testing_headless::stage_view_frame({-100, -100}, false, [&](ImDrawList* dl) {
              paint_wheel_view(dl, view, app);
              got = painted_under_pointer(dl, w);
              return 0;
            });
            ASSERT_TRUE(got.found);
            ASSERT_EQ(got.at_tip, winner);
            ASSERT_EQ(got.halfway, winner);
          }
        }
      }
    }
  }
}

// A picture painter that keeps the turning part as the real one does (as
// many PictureSlots: the lamps and the winner's cell blink) and counts the
// pictures it makes and the frames it draws; it draws a 4-vertex quad in the
// picture's place. Each change that alters the part's pixels makes one frame
// paint directly and the next one make a new picture; a spin makes one
// picture and turns it.
struct CountingPictures {
  using Slots = PictureSlots<WheelPictureKey, kWheelPictureSlots>;
  static inline Slots slots;
  static inline int made = 0, drawn = 0, part_vertices = 0;
  static bool paint(ImDrawList* dl, const WheelTurningPart& part) {
    const Slots::Next next = slots.next(part.key, ImGui::GetFrameCount());
    if (next.step == Slots::Step::Paint) return false;
    if (next.step == Slots::Step::Make) {
      ImDrawList list(ImGui::GetDrawListSharedData());
      list._ResetForNewFrame();
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      list.PushClipRectFullScreen();
      part.paint(&list);
      part_vertices = list.VtxBuffer.Size;
      ++made;
      slots.made(next.slot, true);
    }
    ++drawn;
    dl->AddRectFilled({part.centre.x - part.radius, part.centre.y - part.radius},
                      {part.centre.x + part.radius, part.centre.y + part.radius}, IM_COL32_WHITE);
    return true;
  }
};

TEST_F(WheelFrame, TurningPartPictureIsRemadeWhenItsPixelsChange) {
  app.phase = Idle{};
  app.wheel.cells = {{"王小明", 1}, {"Alice", 2}, {"陳", 1}, {"林美玲", 3}, {"Bob", 1}};
  app.wheel.rotation = 0.4;
  // Lights depend on the clock: it stands still where vertex counts compare.
  auto at = [&](double now) {
    app.now = now;
    std::size_t vertices = 0;
    frame({-100, -100}, false, &vertices);
    return vertices;
  };
  const std::size_t direct = at(0.1);
  CountingPictures::slots.forget();
  CountingPictures::made = CountingPictures::drawn = 0;
  const ScopedRendererServices pictures({.wheel_picture_painter = CountingPictures::paint});
  EXPECT_EQ(at(0.1), direct);  // a new key: painted directly
  const std::size_t with_picture = at(0.1);
  ASSERT_EQ(CountingPictures::made, 1);
  // The picture takes the place of exactly what the part paints.
  EXPECT_GT(CountingPictures::part_vertices, 0);
  EXPECT_EQ(with_picture + static_cast<std::size_t>(CountingPictures::part_vertices) - 4, direct);
  at(0.1);
  EXPECT_EQ(CountingPictures::made, 1);

  struct Change {
    const char* what;
    std::function<void(App&)> apply;
    double now;
    int new_pictures;  // 0: a picture kept is drawn at once
  };
  const Change changes[] = {
      {"another name", [](App& a) { a.wheel.cells[2].name = "陳大文"; }, 0.1, 1},
      {"another weight", [](App& a) { a.wheel.cells[0].weight = 4; }, 0.1, 1},
      {"turned at rest", [](App& a) { a.wheel.rotation += 0.01; }, 0.1, 1},
      // At rest the picture holds the lamps, which change over every 0.625 s.
      {"the lamps change over", [](App&) {}, 0.7, 1},
      {"the lamps change back", [](App&) {}, 0.1, 0},
      // Beside a winner's cell they change over every 1/6 s: at 0.1 and 0.7
      // as at 0.1 before, at 0.2 the other way.
      {"the winner blinks on", [](App& a) { a.wheel.highlighted_cell = 3; }, 0.1, 1},
      {"the blink goes off", [](App&) {}, 0.7, 0},  // sin(5 now) < 0
      {"the blink comes back", [](App&) {}, 0.1, 0},
      {"the lamps change over beside it", [](App&) {}, 0.2, 1},
      {"and back", [](App&) {}, 0.1, 0},
      {"big text", [](App& a) { a.data.big_text = true; }, 0.7, 1},
      {"a bigger wheel", [&](App&) { view.area.y1 += 40.0f; }, 0.7, 1},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const int made = CountingPictures::made, drawn = CountingPictures::drawn;
    c.apply(app);
    at(c.now);
    EXPECT_EQ(CountingPictures::drawn, drawn + 1 - c.new_pictures);
    at(c.now);
    at(c.now);
    EXPECT_EQ(CountingPictures::made, made + c.new_pictures);
  }

  // A spin turns the picture made at its start, whatever the angle.
  app.phase = Spinning{};
  app.wheel.highlighted_cell.reset();
  const int before_spin = CountingPictures::made;
  for (int k = 0; k < 10; ++k) {
    app.wheel.rotation += 0.37;
    at(1.0 + k / 60.0);
  }
  EXPECT_EQ(CountingPictures::made, before_spin + 1);
  // At rest again: made anew at the resting angle.
  app.phase = Idle{};
  at(2.0);
  at(2.0);
  EXPECT_EQ(CountingPictures::made, before_spin + 2);
}

// While the wheel spins its picture holds the cells and dividers only: the
// names and studs are painted over it as the frame paints them, so each
// stud's highlight stays a point up and left of it, whatever the turn.
TEST_F(WheelFrame, SpinningPictureLeavesNamesAndStudsToTheFrame) {
  app.wheel.cells.clear();
  for (int i = 0; i < 12; ++i) app.wheel.cells.push_back({"名字" + std::to_string(i), 1});
  app.wheel.highlighted_cell.reset();
  Spinning show;
  show.to_angle = 40.0;
  app.phase = show;
  CountingPictures::slots.forget();
  CountingPictures::made = CountingPictures::drawn = 0;
  const ScopedRendererServices pictures({.wheel_picture_painter = CountingPictures::paint});
  const WheelLayout w = wheel_layout(view.area);
  const auto spans = wheel_cell_spans(app.wheel.cells);
  const ImU32 highlight = straight_colour(Rgba{255, 233, 168, 255});
  for (double rotation : {0.3, 1.9, 3.2, 4.4, 5.8}) {
    app.wheel.rotation = rotation;
    std::vector<ImDrawVert> drawn;
    frame({-100, -100}, false, nullptr, &drawn);
    frame({-100, -100}, false, nullptr, &drawn);
    ASSERT_EQ(CountingPictures::made, 1) << "one picture for the whole spin";
    const double rot = std::fmod(rotation, 2.0 * std::numbers::pi);
    for (const WheelCellSpan& s : spans) {
      const auto a = static_cast<float>(s.start + rot);
      const ImVec2 stud{w.cx + 0.975f * w.r * std::cos(a), w.cy + 0.975f * w.r * std::sin(a)};
      // The highlight disc's own vertices lie about its centre.
      ImVec2 sum{0, 0};
      int n = 0;
      for (const ImDrawVert& v : drawn)
        if (v.col == highlight && std::hypot(v.pos.x - stud.x, v.pos.y - stud.y) < 0.03f * w.r)
          sum.x += v.pos.x, sum.y += v.pos.y, ++n;
      SCOPED_TRACE(::testing::Message() << "rotation " << rotation << ", stud at " << a);
      ASSERT_GT(n, 0);
      EXPECT_NEAR(sum.x / n - stud.x, -1.0f, 0.05f);
      EXPECT_NEAR(sum.y / n - stud.y, -1.0f, 0.05f);
    }
  }
  app.phase = Idle{};
}

TEST_F(WheelFrame, PaintsEverySizeOfWheelInEveryPhase) {
  const std::vector<std::string> names = {"王小明", "Alice", "一二三四五六七八九十十一十二",
                                          "𠀋𠀍"};
  for (std::size_t n : {0u, 1u, 7u, 25u, 61u, 120u}) {
    app.wheel.cells.clear();
    for (std::size_t i = 0; i < n; ++i) app.wheel.cells.push_back({names[i % names.size()], 1});
    for (int phase = 0; phase < 3; ++phase) {
      if (phase == 0) app.phase = Idle{};
      if (phase == 1) app.phase = Spinning{};
      if (phase == 2) app.phase = Waiting{};
      app.wheel.highlighted_cell = phase == 2 ? std::optional<std::size_t>(n + 3) : std::nullopt;
      std::size_t vertices = 0;
      frame({-100, -100}, false, &vertices);
      EXPECT_GT(vertices, 0u);
    }
  }
}

TEST_F(WheelFrame, HubClickIsAStartPressInEveryPhase) {
  app.wheel.cells = cells_of(8, false);
  const WheelLayout w = wheel_layout(view.area);
  const ImVec2 hub{w.cx + 0.15f * w.r, w.cy - 0.15f * w.r};  // inside the square of 0.4 r
  for (int phase = 0; phase < 4; ++phase) {
    if (phase == 0) app.phase = Idle{};
    if (phase == 1) app.phase = Spinning{};
    if (phase == 2) app.phase = Waiting{};
    if (phase == 3) app.phase = ResultsShown{};
    EXPECT_FALSE(frame(hub, false).start_press);
    EXPECT_FALSE(frame(hub, true).start_press);
    EXPECT_TRUE(frame(hub, false).start_press) << "phase " << phase;
  }
  // Outside the hub square, on a cell: nothing.
  const ImVec2 cell{w.cx + 0.6f * w.r, w.cy};
  frame(cell, false);
  frame(cell, true);
  EXPECT_FALSE(frame(cell, false).start_press);
}

}  // namespace
}  // namespace kv
