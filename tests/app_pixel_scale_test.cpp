// High-DPI drawing: glyph quads moved onto whole pixels of the framebuffer,
// nothing else touched, and nothing at all at one pixel per point.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "app/pixel_scale.h"
#include "imgui_headless.h"

namespace kv {
namespace {

struct Drawn {
  std::vector<ImDrawVert> before, after;
  int glyph_vertices = 0;
};

// One frame with text at a position between pixels at 1.5 pixels per point,
// and a filled rectangle beside it; the vertices before and after snapping.
Drawn draw_and_snap(float scale) {
  testing_headless::create_headless_context();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  dl->AddRectFilled(ImVec2(3.0f, 3.0f), ImVec2(40.5f, 9.0f), IM_COL32_WHITE);
  dl->AddText(ImVec2(11.0f, 7.0f), IM_COL32_WHITE, "Kv");
  ImGui::Render();
  ImDrawData& data = *ImGui::GetDrawData();
  Drawn d;
  for (int l = 0; l < data.CmdListsCount; ++l)
    for (const ImDrawVert& v : data.CmdLists[l]->VtxBuffer) d.before.push_back(v);
  snap_glyphs_to_pixels(data, io.Fonts->TexID);
  const ImVec2 white = io.Fonts->TexUvWhitePixel;
  for (int l = 0; l < data.CmdListsCount; ++l)
    for (const ImDrawVert& v : data.CmdLists[l]->VtxBuffer) {
      d.after.push_back(v);
      if (v.uv.x != white.x || v.uv.y != white.y) ++d.glyph_vertices;
    }
  ImGui::DestroyContext();
  return d;
}

TEST(PixelScale, GlyphsLandOnWholePixelsKeepingTheirSize) {
  const float scale = 1.5f;
  Drawn d = draw_and_snap(scale);
  ASSERT_EQ(d.before.size(), d.after.size());
  ASSERT_EQ(d.glyph_vertices, 8);  // two glyph quads
  bool moved = false;
  for (std::size_t i = 0; i < d.after.size(); ++i)
    moved = moved || d.after[i].pos.x != d.before[i].pos.x || d.after[i].pos.y != d.before[i].pos.y;
  EXPECT_TRUE(moved);  // the text stood between pixels
  // Each glyph quad moves as one piece, its corner onto the whole pixel
  // nearest where it stood: a move of at most half a pixel. Text at whole
  // points stands on half pixels at 1.5 pixels a point, where the move is
  // exactly that half, so the test asks for the nearest pixel itself (a
  // thousandth of a pixel for float rounding) rather than putting the figure
  // on the edge of a half-pixel margin. The rectangle stays where it was.
  for (std::size_t q = 0; q + 3 < d.after.size(); q += 4) {
    const ImDrawVert* b = &d.after[q];
    const ImDrawVert* a = &d.before[q];
    if (b[0].uv.x == b[2].uv.x) {  // the filled rectangle's white texel
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b[k].pos.x, a[k].pos.x);
        EXPECT_EQ(b[k].pos.y, a[k].pos.y);
      }
      continue;
    }
    EXPECT_NEAR(b[0].pos.x * scale, std::round(a[0].pos.x * scale), 1e-3f);
    EXPECT_NEAR(b[0].pos.y * scale, std::round(a[0].pos.y * scale), 1e-3f);
    for (int k = 1; k < 4; ++k) {
      EXPECT_FLOAT_EQ(b[k].pos.x - b[0].pos.x, a[k].pos.x - a[0].pos.x);
      EXPECT_FLOAT_EQ(b[k].pos.y - b[0].pos.y, a[k].pos.y - a[0].pos.y);
    }
  }
}

TEST(PixelScale, NothingMovesAtOnePixelPerPointNorOutsideText) {
  Drawn one = draw_and_snap(1.0f);
  for (std::size_t i = 0; i < one.after.size(); ++i) {
    EXPECT_EQ(one.after[i].pos.x, one.before[i].pos.x);
    EXPECT_EQ(one.after[i].pos.y, one.before[i].pos.y);
  }
  // The filled rectangle comes first and keeps its half-pixel edge.
  Drawn scaled = draw_and_snap(1.5f);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scaled.after[i].pos.x, scaled.before[i].pos.x);
    EXPECT_EQ(scaled.after[i].pos.y, scaled.before[i].pos.y);
  }
}

}  // namespace
}  // namespace kv
