// Stage text on a high-DPI screen: sizes stay in points, glyphs are
// rasterised at the pixel size and placed on whole pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage/glyph_cache.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

// Records the height of every glyph uploaded.
class HeightBackend final : public GlyphTextureBackend {
 public:
  int max_texture_size() override { return 2048; }
  ImTextureID create_page(int) override {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(++next_));
  }
  void update_page(ImTextureID, int, int, int, int h, const std::uint8_t*) override {
    heights.push_back(h - 2);  // less the transparent border
  }
  void destroy_page(ImTextureID) override {}
  std::vector<int> heights;

 private:
  std::intptr_t next_ = 0x7000;
};

struct Drawn {
  int raster_height = 0;  // pixels
  float quad_height = 0;  // points
  ImVec2 quad_corner;     // points
  float width = 0;        // points
};

Drawn draw_at(float pixel_scale) {
  testing_headless::HeadlessImGui imgui;
  auto backend = std::make_unique<HeightBackend>();
  HeightBackend* heights = backend.get();
  set_glyph_texture_backend(std::move(backend));
  set_stage_pixel_scale(pixel_scale);
  ImDrawList* dl = imgui.list();
  const int first = dl->VtxBuffer.Size;
  // A position between pixels at every scale tried.
  draw_stage_text(dl, ImVec2(10.3f, 20.7f), StageFont{40.0f, true}, IM_COL32_WHITE, "王");
  Drawn d;
  d.width = stage_text_size("王小明", StageFont{40.0f, true}).x;
  if (!heights->heights.empty()) d.raster_height = heights->heights.front();
  if (dl->VtxBuffer.Size >= first + 4) {
    const ImDrawVert* q = &dl->VtxBuffer[first];
    d.quad_corner = q[0].pos;
    d.quad_height = q[2].pos.y - q[0].pos.y;
  }
  set_stage_pixel_scale(1.0f);
  set_glyph_texture_backend(make_null_glyph_backend());
  return d;
}

TEST(StagePixelScale, GlyphsAreRasterisedAtThePixelSizeAndDrawnAtThePointSize) {
  if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  const Drawn one = draw_at(1.0f);
  const Drawn high = draw_at(1.5f);
  ASSERT_GT(one.raster_height, 0);
  ASSERT_GT(high.raster_height, 0);
  // 1.5 times the pixels (a pixel of hinting either way), the same points.
  // Heights are whole pixels and their 1.5 times may be a half: the margin
  // lies halfway between whole pixels, so that no height sits on its edge
  // (35 x 1.5 = 52.5 takes 51 to 54, as a margin of 1.5 did with 51 and 54 on
  // its very edge). In points, a pixel of the 1.5 screen is 1 / 1.5.
  constexpr float kRounding = 2.0f;  // pixels of the 1.5 screen
  EXPECT_NEAR(high.raster_height, one.raster_height * 1.5f, kRounding);
  EXPECT_NEAR(high.quad_height, one.quad_height, kRounding / 1.5f);
  EXPECT_NEAR(high.width, one.width, 2.0f);
  // The glyph starts on a whole pixel of the screen it is drawn for.
  for (float scale : {1.0f, 1.5f}) {
    const Drawn d = scale == 1.0f ? one : high;
    EXPECT_NEAR(d.quad_corner.x * scale, std::round(d.quad_corner.x * scale), 1e-3f) << scale;
    EXPECT_NEAR(d.quad_corner.y * scale, std::round(d.quad_corner.y * scale), 1e-3f) << scale;
  }
}

}  // namespace
}  // namespace kv
