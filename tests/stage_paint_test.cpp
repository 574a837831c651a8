// The shared stage drawing routines: colour conversion, mesh geometry, text
// sizes, cutting texts, ball labels, arcs, and what the painters put into a
// draw list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_util.h"
#include "stage/paint.h"
#include "stage/palette.h"
#include "stage/renderer_services.h"
#include "stage/stage_frame.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

using testing_headless::HeadlessImGui;

constexpr float kPi = std::numbers::pi_v<float>;

// ---- colours ----
struct ColourCase {
  Rgba premultiplied;
  ImU32 straight;
};

TEST(StraightColour, UndoesThePremultiplication) {
  const ColourCase cases[] = {
      {{0, 0, 0, 0}, 0},                                     // transparent
      {{255, 233, 168, 255}, IM_COL32(255, 233, 168, 255)},  // opaque stays
      {{150, 150, 150, 150}, IM_COL32(255, 255, 255, 150)},  // white at alpha 150
      {{0, 0, 0, 80}, IM_COL32(0, 0, 0, 80)},                // the button shadow
      {{66, 6, 13, 235}, IM_COL32(72, 7, 14, 235)},          // rounded, not cut
      {{75, 75, 75, 75}, IM_COL32(255, 255, 255, 75)},       // glass highlight
      {{200, 10, 10, 100}, IM_COL32(255, 26, 26, 100)},      // not premultiplied: capped
      {{9, 9, 9, 0}, 0},                                     // no alpha, no colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.premultiplied.r) << "," << int(c.premultiplied.a));
    EXPECT_EQ(straight_colour(c.premultiplied), c.straight);
  }
  EXPECT_EQ(straight_colour(150, 150, 150, 150), IM_COL32(255, 255, 255, 150));
  EXPECT_EQ(straight_colour(300, -4, 20), IM_COL32(255, 0, 20, 255));
}

TEST(StraightColour, PremultiplyRoundTrips) {
  const Rgba gold{246, 196, 69, 255};
  for (float alpha : {1.0f, 0.75f, 0.5f, 0.2f}) {
    const ImU32 c = straight_colour(premultiply(gold, alpha));
    EXPECT_NEAR(int((c >> IM_COL32_R_SHIFT) & 0xFF), 246, 3) << alpha;
    EXPECT_NEAR(int((c >> IM_COL32_G_SHIFT) & 0xFF), 196, 3) << alpha;
    EXPECT_NEAR(int((c >> IM_COL32_B_SHIFT) & 0xFF), 69, 3) << alpha;
    EXPECT_EQ(int((c >> IM_COL32_A_SHIFT) & 0xFF), int(255 * alpha + 0.5f)) << alpha;
  }
  EXPECT_EQ(straight_colour(premultiply(gold, 0.0f)), 0u);
}

// ---- meshes ----
std::vector<std::uint32_t> local_indices(const Mesh& m, std::size_t from_index,
                                         std::uint32_t base) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = from_index; i < m.indices.size(); ++i) out.push_back(m.indices[i] - base);
  return out;
}

TEST(Mesh, ShapesAppendAfterWhatIsThere) {
  Mesh m;
  const Rgba red{200, 0, 0, 255};
  mesh_add_quad(m, {0, 0}, {10, 0}, {10, 10}, {0, 10}, red);
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_EQ(local_indices(m, 0, 0), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));

  mesh_add_disc(m, {50, 60}, 10, 5, red);
  ASSERT_EQ(m.vertices.size(), 4u + 17u);
  ASSERT_EQ(m.indices.size(), 6u + 48u);
  const auto disc = local_indices(m, 6, 4);
  for (std::uint32_t i = 1; i <= 15; ++i) {
    EXPECT_EQ(disc[(i - 1) * 3], 0u);
    EXPECT_EQ(disc[(i - 1) * 3 + 1], i);
    EXPECT_EQ(disc[(i - 1) * 3 + 2], i + 1);
  }
  EXPECT_EQ((std::vector<std::uint32_t>(disc.end() - 3, disc.end())),
            (std::vector<std::uint32_t>{0, 16, 1}));
  // Centre first, then the rim from angle 0 with the two radii.
  EXPECT_FLOAT_EQ(m.vertices[4].pos.x, 50);
  EXPECT_FLOAT_EQ(m.vertices[4].pos.y, 60);
  EXPECT_FLOAT_EQ(m.vertices[5].pos.x, 60);
  EXPECT_FLOAT_EQ(m.vertices[5].pos.y, 60);
  EXPECT_NEAR(m.vertices[5 + 4].pos.x, 50, 1e-4);  // a quarter turn: straight down
  EXPECT_NEAR(m.vertices[5 + 4].pos.y, 65, 1e-4);

  mesh_add_trapezoid(m, 100, 50, 10, 90, 2, Rgba{246, 196, 69, 255}, Rgba{0, 0, 0, 128});
  ASSERT_EQ(m.vertices.size(), 25u);
  ASSERT_EQ(m.indices.size(), 60u);
  EXPECT_EQ(local_indices(m, 54, 21), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  for (std::uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
}

TEST(Mesh, TrapezoidCornersAndShading) {
  Mesh m;
  const Rgba top{246, 196, 69, 255}, bottom{84, 53, 9, 128};
  mesh_add_trapezoid(m, 100, 50, 10, 90, 2, top, bottom);
  const ImVec2 expected[] = {
      {100 - 37 - 2, 8}, {100 + 37 + 2, 8}, {100 + 51 + 2, 92}, {100 - 51 - 2, 92}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(m.vertices[i].pos.x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(m.vertices[i].pos.y, expected[i].y, 1e-4) << i;
  }
  EXPECT_EQ(m.vertices[0].colour, straight_colour(top));
  EXPECT_EQ(m.vertices[1].colour, straight_colour(top));
  EXPECT_EQ(m.vertices[2].colour, straight_colour(bottom));
  EXPECT_EQ(m.vertices[3].colour, straight_colour(bottom));
  EXPECT_EQ(m.vertices[2].colour, IM_COL32(167, 106, 18, 128));
}

// ---- text sizes ----
struct QuantiseCase {
  float in, out;
};

TEST(FitTextSize, QuantisesRoundsAndClamps) {
  const QuantiseCase cases[] = {
      {41, 40},   {42, 44},   {43, 44},    {40.4f, 40}, {40.5f, 40}, {38, 38},
      {6.5f, 7},  {6.49f, 6}, {12.5f, 13}, {3, 6},      {0, 6},      {-12, 6},
      {219, 220}, {222, 220}, {500, 220},  {46, 48},    {50, 52},    {49.9f, 48},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(quantise_text_size(c.in), c.out) << c.in;
  EXPECT_FLOAT_EQ(quantise_text_size(std::nanf("")), 6);
}

TEST(FitTextSize, ShrinksToNinetySevenPercentOfTheFittingWidth) {
  // A text ten of its sizes wide.
  auto ten_em = [](float q) { return 10.0f * q; };
  struct Case {
    float size, max_width, out;
  };
  const Case cases[] = {
      {41, 1000, 40},  // fits: only quantised
      {41, 400, 40},   // exactly as wide as allowed: fits
      {100, 500, 48},  // floor(100 * 500 / 1000 * 0.97) = 48
      {30, 200, 19},   // floor(30 * 200 / 300 * 0.97) = 19
      {100, 10, 6},    // nothing that small
      {100, 0, 6},    {3, 1000, 6}, {400, 100000, 220},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(fit_text_size_with(c.size, c.max_width, ten_em), c.out)
        << c.size << " " << c.max_width;
  // The first measurement is taken at the quantised size.
  float measured_at = 0;
  fit_text_size_with(41, 1000, [&](float q) {
    measured_at = q;
    return 0.0f;
  });
  EXPECT_FLOAT_EQ(measured_at, 40);
}

TEST(FitTextSize, AnswersABoldFontThatFits) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  for (float width : {60.0f, 150.0f, 400.0f, 2000.0f}) {
    const StageFont f = fit_text_size("王小明與他的朋友們", 80, width);
    EXPECT_TRUE(f.bold);
    EXPECT_GE(f.size, 6);
    EXPECT_LE(f.size, 80);
    if (f.size > 6) {
      EXPECT_LE(stage_text_size("王小明與他的朋友們", f).x, width) << width;
    }
  }
}

TEST(BallLabel, KeepsShortNamesWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"12345", "12345"},
      {"李四", "李四"},
      {"王小明", "王小明"},
      {"123456", "12…"},
      {"abcdef", "ab…"},
      {"abcd", "abcd"},
      {"王小明明", "王小…"},
      {"ab王c", "ab…"},
      {"", ""},
      {"\U00020B9F\U00020B9F\U00020B9F", "\U00020B9F\U00020B9F\U00020B9F"},
      {"é1", "é1"},
      {"éabc", "éa…"},
      {"12345" + std::string(200'000, '6'), "12…"},
      {"王小" + std::string(200'000, 'x'), "王小…"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(ball_label(name), label) << name.substr(0, 20);
}

// ---- arcs ----
TEST(ArcPoints, StepsOfOneTwentiethOfTheSweep) {
  const ImVec2 c(100, 50);
  const auto full = arc_points(c, 10, 0, kPi, 0, 20);
  ASSERT_EQ(full.size(), 21u);
  EXPECT_NEAR(full.front().x, 110, 1e-4);
  EXPECT_NEAR(full.front().y, 50, 1e-4);
  EXPECT_NEAR(full[10].x, 100, 1e-4);
  EXPECT_NEAR(full[10].y, 60, 1e-4);
  EXPECT_NEAR(full.back().x, 90, 1e-4);
  EXPECT_NEAR(full.back().y, 50, 1e-3);
  for (const ImVec2& p : full) EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), 10, 1e-4);

  const auto part = arc_points(c, 10, 0, kPi, 5, 7);
  ASSERT_EQ(part.size(), 3u);
  EXPECT_NEAR(part[0].x, full[5].x, 1e-5);
  EXPECT_NEAR(part[2].y, full[7].y, 1e-5);
  EXPECT_TRUE(arc_points(c, 10, 0, kPi, 8, 7).empty());
  EXPECT_EQ(arc_points(c, 10, 0, kPi, 3, 3).size(), 1u);
}

// ---- painting into a draw list ----
class Painters : public ::testing::Test {
 protected:
  HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  std::set<ImU32> colours(int from = 0) const {
    std::set<ImU32> out;
    for (int i = from; i < dl->VtxBuffer.Size; ++i) out.insert(dl->VtxBuffer[i].col);
    return out;
  }
};

TEST_F(Painters, MeshIsOneShapeOnTheWhiteTexel) {
  Mesh m;
  mesh_add_quad(m, {0, 0}, {10, 0}, {10, 10}, {0, 10}, Rgba{10, 20, 30, 255});
  mesh_add_disc(m, {50, 50}, 5, 5, Rgba{10, 20, 30, 255});
  const int vtx0 = dl->VtxBuffer.Size, idx0 = dl->IdxBuffer.Size;
  add_mesh(dl, m);
  ASSERT_EQ(dl->VtxBuffer.Size - vtx0, 21);
  ASSERT_EQ(dl->IdxBuffer.Size - idx0, 54);
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  for (int i = vtx0; i < dl->VtxBuffer.Size; ++i) {
    EXPECT_EQ(dl->VtxBuffer[i].uv.x, white.x);
    EXPECT_EQ(dl->VtxBuffer[i].uv.y, white.y);
  }
  for (int i = idx0; i < dl->IdxBuffer.Size; ++i) {
    EXPECT_GE(int(dl->IdxBuffer[i]), vtx0);
    EXPECT_LT(int(dl->IdxBuffer[i]), dl->VtxBuffer.Size);
  }
  add_mesh(dl, Mesh{});
  EXPECT_EQ(dl->VtxBuffer.Size - vtx0, 21);
}

TEST_F(Painters, OutlinedTextIsTwelveRingCopiesAndTheText) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  const StageFont font{24, true};
  paint_outlined_text(dl, 200, 100, true, "", font, Rgba{255, 255, 255, 255}, Rgba{72, 6, 14, 255},
                      2);
  EXPECT_EQ(dl->VtxBuffer.Size, 0);

  paint_outlined_text(dl, 200, 100, true, "王", font, Rgba{255, 255, 255, 255},
                      Rgba{72, 6, 14, 255}, 2);
  ASSERT_EQ(dl->VtxBuffer.Size, 13 * 4);
  for (int i = 0; i < 12 * 4; ++i) EXPECT_EQ(dl->VtxBuffer[i].col, IM_COL32(72, 6, 14, 255));
  for (int i = 12 * 4; i < 13 * 4; ++i)
    EXPECT_EQ(dl->VtxBuffer[i].col, IM_COL32(255, 255, 255, 255));
  // The text's box is centred on (200, 100): the glyph lies inside it.
  const ImVec2 size = stage_text_size("王", font);
  const ImVec2 a = dl->VtxBuffer[48].pos, b = dl->VtxBuffer[50].pos;
  EXPECT_GE(a.x, 200 - size.x / 2 - 1);
  EXPECT_LE(b.x, 200 + size.x / 2 + 1);
  EXPECT_GE(a.y, 100 - size.y / 2 - 1);
  EXPECT_LE(b.y, 100 + size.y / 2 + 1);
  // The ring copies sit at distance 2 around the text. The first lies along
  // the x axis (cos 0 is 1 on every machine): it and the text land on whole
  // pixels by the same rounding, exactly 2 apart. A quarter pixel of margin.
  const ImVec2 first = dl->VtxBuffer[0].pos;
  EXPECT_NEAR(first.x - a.x, 2, 0.25f);
  EXPECT_NEAR(first.y - a.y, 0, 0.25f);
}

// A painter that can show the finished picture gets the text where the
// copies would put it and nothing else is drawn; one that declines leaves
// the copies.
TEST_F(Painters, OutlinedTextPainterTakesTheCopiesPlace) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  const StageFont font{24, true};
  paint_outlined_text(dl, 200, 100, true, "王", font, Rgba{255, 255, 255, 255},
                      Rgba{72, 6, 14, 255}, 2);
  ASSERT_EQ(dl->VtxBuffer.Size, 13 * 4);
  const ImVec2 text_corner = dl->VtxBuffer[48].pos;
  gui.next_frame();
  dl = gui.list();

  static std::vector<OutlinedText> seen;
  static bool accept = true;
  seen.clear();
  const ScopedRendererServices painter(
      {.outlined_text_painter = [](ImDrawList*, const OutlinedText& t) {
        seen.push_back(t);
        return accept;
      }});
  paint_outlined_text(dl, 200, 100, true, "王", font, Rgba{255, 255, 255, 255},
                      Rgba{72, 6, 14, 255}, 2);
  EXPECT_EQ(dl->VtxBuffer.Size, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "王");
  EXPECT_EQ(seen[0].outline, 2.0f);
  EXPECT_EQ(seen[0].outline_colour.r, 72);
  // Drawn by itself, the text lands where the copies' text did.
  paint_outline_copies(dl, seen[0]);
  ASSERT_EQ(dl->VtxBuffer.Size, 13 * 4);
  EXPECT_EQ(dl->VtxBuffer[48].pos.x, text_corner.x);
  EXPECT_EQ(dl->VtxBuffer[48].pos.y, text_corner.y);

  accept = false;
  gui.next_frame();
  dl = gui.list();
  paint_outlined_text(dl, 200, 100, true, "王", font, Rgba{255, 255, 255, 255},
                      Rgba{72, 6, 14, 255}, 2);
  EXPECT_EQ(dl->VtxBuffer.Size, 13 * 4);
  EXPECT_EQ(seen.size(), 2u);
  accept = true;
}

TEST_F(Painters, StageButtonFacePulsesOrLightsUp) {
  const ImVec2 min(100, 100), max(300, 160);
  const double t_low = (1.5 * std::numbers::pi) / 2.6;   // sin = -1: m = 0
  const double t_high = (0.5 * std::numbers::pi) / 2.6;  // sin = 1: m = 1
  struct Case {
    bool hovered;
    double time;
    ImU32 face;
  };
  const Case cases[] = {
      {false, t_low, IM_COL32(246, 196, 69, 255)},
      {false, t_high, IM_COL32(255, 220, 124, 255)},
      {true, t_low, IM_COL32(255, 233, 168, 255)},
  };
  for (const auto& c : cases) {
    const int from = dl->VtxBuffer.Size;
    paint_stage_button(dl, min, max, "", c.hovered, c.time);
    const auto cols = colours(from);
    EXPECT_TRUE(cols.count(c.face)) << c.hovered << " " << c.time;
    EXPECT_TRUE(cols.count(IM_COL32(0, 0, 0, 80)));
    EXPECT_TRUE(cols.count(IM_COL32(168, 106, 18, 255)));
  }
  // The shadow hangs 4 points below the button (plus half a point of
  // anti-aliased fringe).
  float lowest = 0;
  for (const ImDrawVert& v : dl->VtxBuffer) lowest = std::max(lowest, v.pos.y);
  EXPECT_NEAR(lowest, 164.5, 0.01);
}

TEST_F(Painters, StageButtonLabelFitsInside) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  const ImVec2 min(100, 100), max(260, 156);
  paint_stage_button(dl, min, max, "開始抽獎吧朋友們", false, 0.0);
  float lo = 1e9f, hi = -1e9f;
  int label_vertices = 0;
  for (const ImDrawVert& v : dl->VtxBuffer) {
    if (v.col != IM_COL32(154, 10, 24, 255)) continue;
    ++label_vertices;
    lo = std::min(lo, v.pos.x);
    hi = std::max(hi, v.pos.x);
  }
  EXPECT_EQ(label_vertices, 8 * 4);
  EXPECT_LE(hi - lo, 0.88f * 160);
  EXPECT_NEAR((lo + hi) / 2, 180, 4);
}

TEST_F(Painters, BallLayersAndLabel) {
  paint_ball(dl, {100, 100}, 20, Rgba{230, 40, 40, 255}, "");
  const auto plain = colours();
  EXPECT_TRUE(plain.count(IM_COL32(150, 26, 26, 255)));  // rim: 35 % toward black
  EXPECT_TRUE(plain.count(IM_COL32(230, 40, 40, 255)));
  EXPECT_TRUE(plain.count(IM_COL32(255, 241, 214, 255)));
  EXPECT_TRUE(plain.count(IM_COL32(255, 255, 255, 150)));
  EXPECT_FALSE(plain.count(IM_COL32(106, 8, 18, 255)));  // no label, no text

  // A translucent ball: the rim mixes toward opaque black.
  const int from = dl->VtxBuffer.Size;
  paint_ball(dl, {100, 100}, 20, Rgba{100, 50, 0, 100}, "");
  // rim = (65, 33, 0, 154) premultiplied
  EXPECT_TRUE(colours(from).count(straight_colour(Rgba{65, 33, 0, 154})));

  if (!stage_fonts_loaded()) return;
  const int before = dl->VtxBuffer.Size;
  paint_ball(dl, {100, 100}, 20, Rgba{230, 40, 40, 255}, ball_label("123456"));
  EXPECT_TRUE(colours(before).count(IM_COL32(106, 8, 18, 255)));
}

// The painted band's soft outer edge is the whole shape's, vertex for vertex,
// and nothing is painted inside the band.
TEST_F(Painters, BandsKeepTheFilledShapesEdgeAndLeaveTheInsideOut) {
  struct Case {
    const char* what;
    float band;
  };
  for (const Case& k : {Case{"ring", 12.0f}, Case{"frame", 7.0f}}) {
    SCOPED_TRACE(k.what);
    const bool ring = std::string_view(k.what) == "ring";
    const ImVec2 c{200, 150}, min{40, 30}, max{360, 250};
    const ImU32 col = IM_COL32(168, 106, 18, 255);
    dl->_ResetForNewFrame();
    if (ring)
      dl->AddCircleFilled(c, 100, col);
    else
      dl->AddRectFilled(min, max, col, 20);
    const ImVector<ImDrawVert> whole = dl->VtxBuffer;
    dl->_ResetForNewFrame();
    if (ring)
      paint_ring(dl, c, 100, 100 - k.band, col);
    else
      paint_rounded_frame(dl, min, max, 20, col, k.band);
    const ImVector<ImDrawVert>& band = dl->VtxBuffer;
    ASSERT_EQ(whole.Size % 2, 0);
    const int n = whole.Size / 2;
    ASSERT_EQ(band.Size, 3 * n);
    ASSERT_EQ(dl->IdxBuffer.Size, 12 * n);
    for (int i = 0; i < n; ++i) {
      for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(band[3 * i + side].pos.x, whole[2 * i + side].pos.x);
        EXPECT_EQ(band[3 * i + side].pos.y, whole[2 * i + side].pos.y);
        EXPECT_EQ(band[3 * i + side].col, whole[2 * i + side].col);
      }
      const ImVec2 p = band[3 * i + 2].pos;
      if (ring) {
        EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), 100 - k.band, 0.5f);
      } else {
        // Straight sides move in by the band; corners keep their centres.
        const float dx = std::min(p.x - min.x, max.x - p.x),
                    dy = std::min(p.y - min.y, max.y - p.y);
        EXPECT_GE(std::min(dx, dy), k.band - 0.01f);
        EXPECT_EQ(band[3 * i + 2].col, col);
      }
    }
  }
}

TEST_F(Painters, BandsFallBackToTheWholeShape) {
  const ImU32 col = IM_COL32(246, 196, 69, 255);
  struct Case {
    const char* what;
    float rounding, band;
  };
  // No hole, a band as wide as the rounding, one past half the height, no rounding.
  for (const Case& k : {Case{"no band", 20, 0}, Case{"band = rounding", 20, 20},
                        Case{"band > half side", 60, 55}, Case{"square corners", 0, 5}}) {
    SCOPED_TRACE(k.what);
    dl->_ResetForNewFrame();
    dl->AddRectFilled({0, 0}, {300, 100}, col, k.rounding);
    const int whole = dl->VtxBuffer.Size;
    dl->_ResetForNewFrame();
    paint_rounded_frame(dl, {0, 0}, {300, 100}, k.rounding, col, k.band);
    EXPECT_EQ(dl->VtxBuffer.Size, whole);
  }
  dl->_ResetForNewFrame();
  dl->AddCircleFilled({50, 50}, 40, col);
  const int whole = dl->VtxBuffer.Size;
  dl->_ResetForNewFrame();
  paint_ring(dl, {50, 50}, 40, 0, col);
  EXPECT_EQ(dl->VtxBuffer.Size, whole);
}

// Whether a triangle of `cmd` covers the point p (edges included).
bool command_covers(const ImDrawList* dl, const ImDrawCmd& cmd, ImVec2 p) {
  for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
    const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset;
    const ImVec2 a = v[dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t)]].pos;
    const ImVec2 b = v[dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t + 1)]].pos;
    const ImVec2 c = v[dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t + 2)]].pos;
    auto cross = [&](ImVec2 u, ImVec2 w) {
      return (w.x - u.x) * (p.y - u.y) - (w.y - u.y) * (p.x - u.x);
    };
    const float d0 = cross(a, b), d1 = cross(b, c), d2 = cross(c, a);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
  }
  return false;
}

// The commands a cut command became: those from `first` whose indices lie
// before `end`, the index count right after the cut.
std::vector<ImDrawCmd> pieces_of(const ImDrawList* dl, int first, int end) {
  std::vector<ImDrawCmd> pieces;
  for (int i = first; i < dl->CmdBuffer.Size; ++i) {
    const ImDrawCmd& c = dl->CmdBuffer[i];
    if (c.IdxOffset >= static_cast<unsigned>(end)) break;
    if (c.ElemCount > 0) pieces.push_back(c);
  }
  return pieces;
}

// Every pixel of the clip rectangle is painted by exactly one piece, except
// those of the hole (shrunk to whole pixels), which none paints; the pieces
// share the command's vertices and keep the triangles that reach them, and
// what is added afterwards starts a command of its own.
TEST_F(Painters, LeftOutHolePaintsEveryOtherPixelOnce) {
  struct Case {
    ImVec4 hole;
    ImVec4 left_out;  // in whole pixels; x0 == x1 when nothing is left out
  };
  for (const Case& k : {
           Case{{10, 8, 30, 20}, {10, 8, 30, 20}},           // inside
           Case{{10.4f, 8.6f, 29.5f, 20}, {11, 9, 29, 20}},  // shrunk to whole pixels
           Case{{-5, -5, 12, 50}, {0, 0, 12, 30}},           // over the left edge
           Case{{-5, -5, 60, 60}, {0, 0, 40, 30}},           // all of it
           Case{{50, 0, 60, 30}, {0, 0, 0, 0}},              // beside it: kept whole
           Case{{10.2f, 5, 10.8f, 9}, {0, 0, 0, 0}},         // less than a pixel
       }) {
    SCOPED_TRACE(testing::Message()
                 << k.hole.x << "," << k.hole.y << " " << k.hole.z << "," << k.hole.w);
    gui.next_frame();
    dl = gui.list();
    dl->PushClipRect({0, 0}, {40, 30});
    const int first = dl->CmdBuffer.Size - 1;
    // A fan of thin triangles from a corner: most miss most pieces.
    for (int i = 0; i < 12; ++i) {
      const float t0 = static_cast<float>(i) / 12.0f, t1 = static_cast<float>(i + 1) / 12.0f;
      auto edge = [](float t) { return t < 0.5f ? ImVec2(40, 60 * t) : ImVec2(80 * (1 - t), 30); };
      dl->PrimReserve(3, 3);
      dl->PrimVtx({0, 0}, ImGui::GetFontTexUvWhitePixel(), IM_COL32(1, 2, 3, 255));
      dl->PrimVtx(edge(t0), ImGui::GetFontTexUvWhitePixel(), IM_COL32(1, 2, 3, 255));
      dl->PrimVtx(edge(t1), ImGui::GetFontTexUvWhitePixel(), IM_COL32(1, 2, 3, 255));
    }
    const ImDrawCmd whole = dl->CmdBuffer[first];
    leave_out_of_commands(dl, first, k.hole);
    const int end = dl->IdxBuffer.Size;
    dl->AddRectFilled({0, 0}, {5, 5}, IM_COL32(4, 5, 6, 255));
    dl->PopClipRect();

    const std::vector<ImDrawCmd> pieces = pieces_of(dl, first, end);
    for (const ImDrawCmd& c : pieces) {
      EXPECT_LE(c.ElemCount, whole.ElemCount);
      EXPECT_EQ(c.TextureId, whole.TextureId);
      EXPECT_EQ(c.VtxOffset, whole.VtxOffset);
    }
    if (k.left_out.z - k.left_out.x < 40) {
      ASSERT_FALSE(pieces.empty());
    }
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        int painted = 0;
        for (const ImDrawCmd& c : pieces)
          painted += px > c.ClipRect.x && px < c.ClipRect.z && py > c.ClipRect.y &&
                     py < c.ClipRect.w && command_covers(dl, c, {px, py});
        const bool hidden =
            px > k.left_out.x && px < k.left_out.z && py > k.left_out.y && py < k.left_out.w;
        ASSERT_EQ(painted, hidden ? 0 : 1) << x << "," << y;
      }
    }
    // The rectangle added afterwards is in a command after the pieces, whole.
    const ImDrawCmd& after = dl->CmdBuffer[first + static_cast<int>(pieces.size())];
    EXPECT_EQ(after.IdxOffset, static_cast<unsigned>(end));
    EXPECT_EQ(after.ElemCount, 6u);
    EXPECT_EQ(after.ClipRect.z, 40.0f);
    EXPECT_EQ(after.ClipRect.w, 30.0f);
  }
}

// The fan's thin triangles each reach only some of the pieces around a hole
// in its middle: no piece is handed all of them.
TEST_F(Painters, LeftOutHoleHandsEachPieceOnlyTheTrianglesThatReachIt) {
  dl->PushClipRect({0, 0}, {100, 100});
  const int first = dl->CmdBuffer.Size - 1;
  dl->AddCircleFilled({50, 50}, 49, IM_COL32(1, 2, 3, 255), 36);
  const ImDrawCmd whole = dl->CmdBuffer[first];
  leave_out_of_commands(dl, first, {20, 20, 80, 80});
  const std::vector<ImDrawCmd> pieces = pieces_of(dl, first, dl->IdxBuffer.Size);
  dl->PopClipRect();
  ASSERT_EQ(pieces.size(), 4u);
  unsigned handed = 0;
  for (const ImDrawCmd& c : pieces) handed += c.ElemCount;
  EXPECT_LT(handed, 2 * whole.ElemCount);
}

// The pieces beside a hole's shorter sides run the whole length of the clip
// rectangle: around a wide hole, whole-height columns at its left and right;
// around a tall one, whole-width bands above and below. A shape beside the
// hole then stays in one piece.
TEST_F(Painters, LeftOutHoleRunsThePiecesBesideItsShorterSidesTheWholeLength) {
  struct Case {
    ImVec4 hole;
    std::vector<ImVec4> pieces;
  };
  for (const Case& k : {
           Case{{20, 40, 80, 60},
                {{0, 0, 20, 100}, {80, 0, 100, 100}, {20, 0, 80, 40}, {20, 60, 80, 100}}},
           Case{{40, 20, 60, 80},
                {{0, 0, 100, 20}, {0, 20, 40, 80}, {60, 20, 100, 80}, {0, 80, 100, 100}}},
           Case{{30, 30, 70, 70},  // square: as a wide one
                {{0, 0, 30, 100}, {70, 0, 100, 100}, {30, 0, 70, 30}, {30, 70, 70, 100}}},
       }) {
    SCOPED_TRACE(testing::Message()
                 << k.hole.x << "," << k.hole.y << " " << k.hole.z << "," << k.hole.w);
    gui.next_frame();
    dl = gui.list();
    dl->PushClipRect({0, 0}, {100, 100});
    const int first = dl->CmdBuffer.Size - 1;
    dl->AddRectFilled({0, 0}, {100, 100}, IM_COL32(1, 2, 3, 255));
    leave_out_of_commands(dl, first, k.hole);
    const std::vector<ImDrawCmd> pieces = pieces_of(dl, first, dl->IdxBuffer.Size);
    dl->PopClipRect();
    std::vector<std::array<float, 4>> got, want;
    for (const ImDrawCmd& c : pieces)
      got.push_back({c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w});
    for (const ImVec4& r : k.pieces) want.push_back({r.x, r.y, r.z, r.w});
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

// ImGui goes on in the command before the fresh one when the next shapes are
// drawn the same way, counting on its indices to end the buffer: that holds
// after a cut too, so a kept command and what is added to it draw as one.
TEST_F(Painters, LeftOutHoleLeavesTheLastCommandEndingTheIndices) {
  dl->PushClipRect({0, 0}, {40, 30});
  const int first = dl->CmdBuffer.Size - 1;
  dl->AddRectFilled({0, 0}, {40, 30}, IM_COL32(1, 2, 3, 255));  // cut
  const auto other = reinterpret_cast<ImTextureID>(std::intptr_t{42});
  dl->PushTextureID(other);
  dl->AddRectFilled({30, 22}, {38, 28}, IM_COL32(4, 5, 6, 255));  // kept whole
  leave_out_of_commands(dl, first, {10, 8, 20, 16});
  dl->PushTextureID(other);  // the same again: ImGui goes on in the kept command
  dl->AddRectFilled({32, 24}, {36, 26}, IM_COL32(7, 8, 9, 255));
  dl->PopTextureID();
  dl->PopTextureID();
  dl->PopClipRect();
  std::vector<const ImDrawCmd*> drawn;
  for (const ImDrawCmd& c : dl->CmdBuffer)
    if (c.TextureId == other && c.ElemCount > 0) drawn.push_back(&c);
  ASSERT_EQ(drawn.size(), 1u);
  const ImDrawCmd& kept = *drawn[0];
  ASSERT_EQ(kept.ElemCount, 12u);
  // Its triangles are its own rectangle's and the added one's, nothing else.
  for (unsigned k = 0; k < kept.ElemCount; ++k) {
    const ImVec2 p =
        dl->VtxBuffer[static_cast<int>(kept.VtxOffset +
                                       dl->IdxBuffer[static_cast<int>(kept.IdxOffset + k)])]
            .pos;
    EXPECT_TRUE(p.x >= 30 && p.x <= 38 && p.y >= 22 && p.y <= 28) << p.x << "," << p.y;
  }
  EXPECT_TRUE(command_covers(dl, kept, {31, 23}));
  EXPECT_TRUE(command_covers(dl, kept, {34, 25}));
}

// Pieces beside the shapes of a command would paint nothing: they are left
// out, and a command whose shapes keep clear of the hole stays whole.
TEST_F(Painters, LeftOutHoleCutsOnlyWhereTheShapesLie) {
  struct Case {
    const char* what;
    ImVec2 min, max;  // the one rectangle painted
    int pieces;       // commands it ends up in
  };
  const ImVec4 hole(10, 10, 20, 20);
  for (const Case& k : {
           Case{"clear of the hole", {25, 0}, {40, 30}, 1},
           Case{"above and left of it", {0, 0}, {15, 15}, 2},
           Case{"around it", {0, 0}, {40, 30}, 4},
           Case{"inside it", {12, 12}, {18, 18}, 0},
       }) {
    SCOPED_TRACE(k.what);
    gui.next_frame();
    dl = gui.list();
    dl->PushClipRect({0, 0}, {40, 30});
    const int first = dl->CmdBuffer.Size - 1;
    dl->AddRectFilled(k.min, k.max, IM_COL32(1, 2, 3, 255));
    leave_out_of_commands(dl, first, hole);
    const int end = dl->IdxBuffer.Size;
    dl->PopClipRect();
    EXPECT_EQ(static_cast<int>(pieces_of(dl, first, end).size()), k.pieces);
  }
}

// A triangle and a rectangle meet unless one of the triangle's edges or its
// bounding box parts them; edges that touch count as meeting.
TEST(TriangleMeetsRect, OnlyAnEdgeOrTheBoundingBoxPartsThem) {
  struct Case {
    const char* what;
    ImVec2 a, b, c;
    bool meets;
  };
  const ImVec4 r(10, 10, 20, 20);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& k : {
           Case{"inside", {12, 12}, {18, 12}, {15, 18}, true},
           Case{"around", {0, 0}, {60, 0}, {0, 60}, true},
           Case{"crossing one side", {5, 15}, {15, 14}, {5, 16}, true},
           Case{"beside, boxes apart", {0, 0}, {5, 0}, {0, 5}, false},
           Case{"past the corner, boxes overlapping", {0, 19}, {19, 0}, {0, 0}, false},
           Case{"turned the other way round", {0, 19}, {0, 0}, {19, 0}, false},
           Case{"touching the corner", {0, 20}, {20, 0}, {0, 0}, true},
           Case{"thin sliver along a side", {0, 10}, {30, 10}, {0, 10.001f}, true},
           Case{"a point (no area) inside", {15, 15}, {15, 15}, {15, 15}, true},
           Case{"not a number", {nan, 15}, {5, 5}, {0, 5}, true},
       }) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(triangle_meets_rect(k.a, k.b, k.c, r), k.meets);
  }
}

// A clip rectangle that does not lie on whole pixels would be cut up
// differently by the scissor: such a command is kept whole.
TEST_F(Painters, LeftOutHoleKeepsACommandOffThePixelGrid) {
  dl->PushClipRect({0.5f, 0}, {40, 30});
  const int first = dl->CmdBuffer.Size - 1;
  dl->AddRectFilled({0, 0}, {40, 30}, IM_COL32(1, 2, 3, 255));
  const ImDrawCmd whole = dl->CmdBuffer[first];
  leave_out_of_commands(dl, first, {10, 10, 20, 20});
  EXPECT_EQ(dl->CmdBuffer[first].ClipRect.x, whole.ClipRect.x);
  EXPECT_EQ(dl->CmdBuffer[first].ClipRect.z, whole.ClipRect.z);
  EXPECT_EQ(dl->CmdBuffer[first].ElemCount, whole.ElemCount);
  EXPECT_EQ(dl->CmdBuffer.Size, first + 2);  // and the fresh command after it
  dl->PopClipRect();
}

// Inside a FlatFill, fills go to the flat-fill texture once there is one;
// what comes after is back on the atlas; without one nothing changes.
TEST_F(Painters, FlatFillsUseTheirOwnTextureWhileOneExists) {
  const ImTextureID atlas = dl->_CmdHeader.TextureId;
  const auto flat = reinterpret_cast<ImTextureID>(std::intptr_t{42});
  for (const ImTextureID texture : {flat, ImTextureID{}}) {
    gui.next_frame();
    dl = gui.list();
    {
      const ScopedRendererServices flat_fill({.flat_fill_texture = texture});
      const FlatFill fill(dl);
      paint_ring(dl, {50, 50}, 40, 20, IM_COL32(1, 2, 3, 255));
    }
    dl->AddRectFilled({0, 0}, {5, 5}, IM_COL32(4, 5, 6, 255));
    std::vector<ImTextureID> used;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      if (cmd.ElemCount > 0) used.push_back(cmd.TextureId);
    if (texture)
      EXPECT_EQ(used, (std::vector<ImTextureID>{flat, atlas}));
    else
      EXPECT_EQ(used, (std::vector<ImTextureID>{atlas}));
  }
}

// Text drawn texel for pixel is framed by the unfiltered sampler's bind and
// unbind; text that is not (turned here) keeps the filter: its bind is
// skipped and nothing unbinds.
TEST_F(Painters, UnfilteredTextOnlyWhereTexelsArePixels) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  static const ImDrawCallback bind = [](const ImDrawList*, const ImDrawCmd*) {};
  static const ImDrawCallback unbind = [](const ImDrawList*, const ImDrawCmd*) {};
  auto callbacks = [&] {
    std::vector<ImDrawCallback> out;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
      if (cmd.UserCallback) out.push_back(cmd.UserCallback);
    return out;
  };
  const ScopedRendererServices sampler({.unfiltered_bind = bind, .unfiltered_unbind = unbind});
  // Upright on whole pixels, at a size drawn texel for pixel.
  paint_outlined_text(dl, 200, 100, true, "恭喜", StageFont{24, true}, Rgba{255, 255, 255, 255},
                      Rgba{72, 6, 14, 255}, 2);
  EXPECT_EQ(callbacks(), (std::vector<ImDrawCallback>{bind, unbind}));
  gui.next_frame();
  dl = gui.list();
  {
    const UnfilteredText unfiltered(dl);
    paint_text(dl, {10, 10}, StageFont{24, true}, Rgba{255, 255, 255, 255}, "恭喜");
    for (int i = 0; i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].pos.x += 0.3f * i;
  }
  const std::vector<ImDrawCallback> turned = callbacks();
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_NE(turned[0], bind);
  EXPECT_NE(turned[0], unbind);
}

// ---- the stage background ----

// The colour at `p` of the triangles from index `first` on: the one triangle
// that holds it, or nothing where none does or more than one would.
struct Sample {
  int holding = 0;
  float rgb[3] = {0, 0, 0};
  float alpha = 0;
};
Sample sample(const ImDrawVert* v, const ImDrawIdx* idx, int count, ImVec2 p,
              float margin = 1e-4f) {
  Sample s;
  for (int i = 0; i + 2 < count; i += 3) {
    const ImDrawVert &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
    const float d =
        (b.pos.y - c.pos.y) * (a.pos.x - c.pos.x) + (c.pos.x - b.pos.x) * (a.pos.y - c.pos.y);
    if (std::fabs(d) < 1e-6f) continue;
    const float l0 =
        ((b.pos.y - c.pos.y) * (p.x - c.pos.x) + (c.pos.x - b.pos.x) * (p.y - c.pos.y)) / d;
    const float l1 =
        ((c.pos.y - a.pos.y) * (p.x - c.pos.x) + (a.pos.x - c.pos.x) * (p.y - c.pos.y)) / d;
    const float l2 = 1.0f - l0 - l1;
    if (l0 < margin || l1 < margin || l2 < margin) continue;
    ++s.holding;
    auto ch = [](ImU32 col, int shift) { return static_cast<float>((col >> shift) & 0xFF); };
    const int shifts[4] = {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT, IM_COL32_A_SHIFT};
    for (int k = 0; k < 3; ++k)
      s.rgb[k] = l0 * ch(a.col, shifts[k]) + l1 * ch(b.col, shifts[k]) + l2 * ch(c.col, shifts[k]);
    s.alpha = (l0 * ch(a.col, shifts[3]) + l1 * ch(b.col, shifts[3]) + l2 * ch(c.col, shifts[3])) /
              255.0f;
  }
  return s;
}

// The background as it was painted before: the glow's rings of a 48-gon, then
// 18 translucent rays from its centre blended over it.
void old_background(Mesh& glow, Mesh& rays, const StageLayout& l, double now) {
  const ImVec2 c = l.glow_centre;
  const float R = l.glow_radius, radii[3] = {0.33f * R, 0.66f * R, R};
  glow.vertices.push_back({c, straight_colour(kGlowCentre)});
  for (int ring = 0; ring < 3; ++ring)
    for (int k = 0; k < 48; ++k) {
      const float a = static_cast<float>(k) * 2.0f * kPi / 48.0f;
      glow.vertices.push_back(
          {ImVec2(c.x + radii[ring] * std::cos(a), c.y + radii[ring] * std::sin(a)),
           straight_colour(kGlowRings[ring])});
    }
  for (std::uint32_t k = 0; k < 48; ++k) {
    const std::uint32_t next = (k + 1) % 48;
    glow.indices.insert(glow.indices.end(), {0u, 1 + k, 1 + next});
    for (std::uint32_t ring = 0; ring < 2; ++ring) {
      const std::uint32_t a0 = 1 + ring * 48 + k, a1 = 1 + ring * 48 + next;
      glow.indices.insert(glow.indices.end(), {a0, a0 + 48, a1 + 48, a0, a1 + 48, a1});
    }
  }
  const ImU32 warm = straight_colour(kStageRay);
  for (int k = 0; k < 18; ++k) {
    const float a = static_cast<float>(k * 2.0 * std::numbers::pi / 18.0 + 0.05 * now);
    const float b = a + 0.17453f;
    const auto base = static_cast<std::uint32_t>(rays.vertices.size());
    rays.vertices.push_back({c, warm});
    rays.vertices.push_back(
        {ImVec2(c.x + R * std::cos(a), c.y + R * std::sin(a)), transparent_of(warm)});
    rays.vertices.push_back(
        {ImVec2(c.x + R * std::cos(b), c.y + R * std::sin(b)), transparent_of(warm)});
    rays.indices.insert(rays.indices.end(), {base, base + 1, base + 2});
  }
}

Sample sample_mesh(const Mesh& m, ImVec2 p, float margin = 1e-4f) {
  std::vector<ImDrawVert> v;
  for (const MeshVertex& mv : m.vertices) v.push_back({mv.pos, ImVec2(0, 0), mv.colour});
  std::vector<ImDrawIdx> idx(m.indices.begin(), m.indices.end());
  return sample(v.data(), idx.data(), static_cast<int>(idx.size()), p, margin);
}

// The one opaque mesh covers the stage once and gives the colours of the glow
// with the rays blended over it, at every turn of the rays (those across the
// start of the circle too) and in every stage shape.
TEST_F(Painters, StageBackgroundIsTheGlowWithTheRaysBlendedIn) {
  struct Case {
    ViewRect stage;
    double now;
  };
  const Case cases[] = {{{0, 40, 908, 820}, 0.0},  {{0, 40, 908, 820}, 3.7},
                        {{0, 40, 908, 820}, 60.0}, {{0, 40, 908, 820}, 125.6},
                        {{0, 0, 400, 720}, 21.0},  {{0, 40, 1600, 900}, 1000.3}};
  for (const Case& k : cases) {
    const StageLayout l = stage_layout(k.stage, false, false);
    dl->_ResetForNewFrame();
    dl->PushClipRectFullScreen();
    paint_stage_background(dl, l, k.now);
    Mesh glow, rays;
    old_background(glow, rays, l, k.now);
    int checked = 0;
    for (int i = 0; i < 37; ++i)
      for (int j = 0; j < 41; ++j) {
        const ImVec2 p(k.stage.x0 + (i + 0.31f) * k.stage.width() / 37.0f,
                       k.stage.y0 + (j + 0.57f) * k.stage.height() / 41.0f);
        const Sample now = sample(dl->VtxBuffer.Data, dl->IdxBuffer.Data, dl->IdxBuffer.Size, p);
        ASSERT_LE(now.holding, 1) << "painted twice at " << p.x << "," << p.y;
        const Sample g = sample_mesh(glow, p), r = sample_mesh(rays, p);
        // Points on an edge of either picture's triangles are left out.
        if (now.holding == 0 || g.holding != 1 || sample_mesh(rays, p, -1e-4f).holding != r.holding)
          continue;
        ++checked;
        EXPECT_NEAR(now.alpha, 1.0f, 1e-5f);
        for (int c = 0; c < 3; ++c) {
          const float want =
              r.holding == 1 ? r.alpha * r.rgb[c] + (1.0f - r.alpha) * g.rgb[c] : g.rgb[c];
          EXPECT_NEAR(now.rgb[c], want, 1.5f) << "at " << p.x << "," << p.y << " now " << k.now;
        }
      }
    EXPECT_GT(checked, 37 * 41 * 9 / 10) << "the stage is covered";
  }
}

}  // namespace
}  // namespace kv
