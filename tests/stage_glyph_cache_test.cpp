// The stage glyph cache without a GPU: layout widths at small, middle and
// large sizes, characters outside the BMP, quads on our own pages, and pages
// that stay within the texture limit when many large glyphs come and go.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "model/text_util.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "stage/glyph_cache.h"
#include "stage/paint.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

using testing_headless::HeadlessImGui;

// Checks every upload against the page it goes to.
class CheckingBackend final : public GlyphTextureBackend {
 public:
  explicit CheckingBackend(int limit) : limit_(limit) {}
  int max_texture_size() override { return limit_; }
  ImTextureID create_page(int size) override {
    EXPECT_LE(size, limit_);
    const auto id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(++next_));
    live[id] = size;
    most_live = std::max(most_live, live.size());
    return id;
  }
  void update_page(ImTextureID page, int x, int y, int w, int h,
                   const std::uint8_t* rgba) override {
    ASSERT_TRUE(live.count(page));
    const int size = live[page];
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, size);
    EXPECT_LE(y + h, size);
    // The border texels stay transparent; somewhere inside there is ink.
    EXPECT_EQ(rgba[3], 0);
    int ink = 0;
    for (int i = 0; i < w * h; ++i) ink += rgba[i * 4 + 3] != 0;
    EXPECT_GT(ink, 0);
    ++uploads;
  }
  void destroy_page(ImTextureID page) override { live.erase(page); }

  std::map<ImTextureID, int> live;
  std::size_t most_live = 0;
  int uploads = 0;

 private:
  int limit_;
  std::intptr_t next_ = 0x5000;
};

class GlyphCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!stage_fonts_loaded()) GTEST_SKIP() << "no CJK font on this machine";
  }
  void TearDown() override { set_glyph_texture_backend(make_null_glyph_backend()); }
};

TEST_F(GlyphCache, WidthsArePlausibleFromSmallToLarge) {
  struct Case {
    std::string text;
    float em_lo, em_hi;  // width in sizes
  };
  const Case cases[] = {
      {"王小明", 2.9f, 3.1f},  // ideographs are one size wide
      {"Hello", 1.8f, 3.4f},  {"12345", 2.3f, 3.2f}, {"王 明", 2.1f, 2.9f},  // a space is narrow
      {"", 0.0f, 0.0f},       {"a\nb", 0.8f, 1.6f},  // the line break takes no room
  };
  for (float size : {6.0f, 40.0f, 220.0f}) {
    for (const auto& c : cases) {
      const ImVec2 ext = stage_text_size(c.text, StageFont{size, true});
      SCOPED_TRACE(c.text + " at " + std::to_string(size));
      // Hinting moves small sizes by up to a pixel per glyph.
      const float slack = size < 10 ? 1.0f * char_count(c.text) : 0.0f;
      EXPECT_GE(ext.x, c.em_lo * size - slack);
      EXPECT_LE(ext.x, c.em_hi * size + slack);
      EXPECT_GE(ext.y, 1.0f * size);
      EXPECT_LE(ext.y, 1.7f * size + 1);
    }
  }
  // Regular and bold are both there and differ in width for Latin text.
  EXPECT_NE(stage_text_size("Wide Latin", StageFont{40, true}).x,
            stage_text_size("Wide Latin", StageFont{40, false}).x);
  // Non-integer sizes scale between their neighbours.
  const float w40 = stage_text_size("王小明", StageFont{40, true}).x;
  const float w41 = stage_text_size("王小明", StageFont{41, true}).x;
  EXPECT_GT(w41, w40);
  EXPECT_NEAR(stage_text_size("王小明", StageFont{40.5f, true}).x, (w40 + w41) / 2, 1.5);
}

TEST_F(GlyphCache, ExtensionBIdeographsHaveGlyphs) {
  // Ideographs of CJK Extension B seen in Taiwanese and Hong Kong names.
  const char32_t candidates[] = {0x20B9F, 0x2000B, 0x2123D, 0x2A6A5, 0x20000, 0x27BAA, 0x23A98};
  char32_t found = 0;
  for (char32_t c : candidates)
    if (stage_font_has_glyph(c, true)) {
      found = c;
      break;
    }
  if (!found) GTEST_SKIP() << "the font has none of the candidates";
  std::string text;
  append_utf8(text, found);
  const ImVec2 ext = stage_text_size(text, StageFont{100, true});
  EXPECT_NEAR(ext.x, 100, 3);

  HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  draw_stage_text(dl, ImVec2(10, 10), StageFont{100, true}, IM_COL32_WHITE, text);
  EXPECT_EQ(dl->VtxBuffer.Size, 4);
  // Not a code point the font lacks.
  EXPECT_FALSE(stage_font_has_glyph(0x10FFFD, true));
}

TEST_F(GlyphCache, DrawsQuadsOnItsOwnPages) {
  HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  const ImTextureID atlas = dl->_CmdHeader.TextureId;
  draw_stage_text(dl, ImVec2(100, 50), StageFont{40, true}, IM_COL32(255, 0, 0, 255), "王 小明");
  ASSERT_EQ(dl->VtxBuffer.Size, 12);  // the space has no quad
  bool on_own_page = false;
  for (const ImDrawCmd& cmd : dl->CmdBuffer)
    if (cmd.ElemCount > 0) on_own_page |= cmd.TextureId != atlas;
  EXPECT_TRUE(on_own_page);
  EXPECT_EQ(dl->_CmdHeader.TextureId, atlas);  // restored afterwards
  // Quads run left to right inside the laid-out box.
  const ImVec2 ext = stage_text_size("王 小明", StageFont{40, true});
  for (int i = 0; i < dl->VtxBuffer.Size; ++i) {
    EXPECT_EQ(dl->VtxBuffer[i].col, IM_COL32(255, 0, 0, 255));
    EXPECT_GE(dl->VtxBuffer[i].pos.x, 100 - 2);
    EXPECT_LE(dl->VtxBuffer[i].pos.x, 100 + ext.x + 2);
    EXPECT_GE(dl->VtxBuffer[i].pos.y, 50 - 1);
    EXPECT_LE(dl->VtxBuffer[i].pos.y, 50 + ext.y + 1);
  }
  EXPECT_LT(dl->VtxBuffer[0].pos.x, dl->VtxBuffer[4].pos.x);
  EXPECT_LT(dl->VtxBuffer[4].pos.x, dl->VtxBuffer[8].pos.x);
  // A transparent colour or an empty text adds nothing.
  draw_stage_text(dl, ImVec2(0, 0), StageFont{40, true}, IM_COL32(255, 0, 0, 0), "王");
  draw_stage_text(dl, ImVec2(0, 0), StageFont{40, true}, IM_COL32_WHITE, "");
  EXPECT_EQ(dl->VtxBuffer.Size, 12);
}

TEST_F(GlyphCache, PagesStayWithinTheTextureLimit) {
  auto owned = std::make_unique<CheckingBackend>(512);
  CheckingBackend* backend = owned.get();
  set_glyph_texture_backend(std::move(owned));
  HeadlessImGui gui;
  // Fifteen frames of eight different large ideographs each: far more than a
  // few 512-texel pages hold at 220 points (four glyphs a page).
  char32_t next = 0x4E00;
  for (int frame = 0; frame < 15; ++frame) {
    std::string text;
    for (int i = 0; i < 8; ++i) append_utf8(text, next++);
    const int before = gui.list()->VtxBuffer.Size;
    draw_stage_text(gui.list(), ImVec2(0, 0), StageFont{220, true}, IM_COL32_WHITE, text);
    EXPECT_EQ(gui.list()->VtxBuffer.Size - before, 8 * 4) << frame;
    gui.next_frame();
  }
  const GlyphCacheStats stats = glyph_cache_stats();
  EXPECT_EQ(stats.page_size, 512);
  EXPECT_GT(stats.resets, 0u);
  EXPECT_LE(backend->most_live, 8u);
  EXPECT_EQ(backend->live.size(), stats.pages);
  EXPECT_GE(backend->uploads, 15 * 8);

  // A glyph drawn again after its page was recycled is rasterised afresh.
  const int uploads = backend->uploads;
  std::string first;
  append_utf8(first, 0x4E00);
  draw_stage_text(gui.list(), ImVec2(0, 0), StageFont{220, true}, IM_COL32_WHITE, first);
  EXPECT_EQ(backend->uploads, uploads + 1);
  // Drawn again in the same frame: no new upload.
  draw_stage_text(gui.list(), ImVec2(0, 0), StageFont{220, true}, IM_COL32_WHITE, first);
  EXPECT_EQ(backend->uploads, uploads + 1);
}

TEST_F(GlyphCache, FontDataThatIsNoFontDrawsNothing) {
  set_stage_font_data("not a font", 0, "", 0);
  EXPECT_FALSE(stage_fonts_loaded());
  EXPECT_EQ(stage_text_size("王小明", StageFont{40, true}).x, 0);
  HeadlessImGui gui;
  draw_stage_text(gui.list(), ImVec2(0, 0), StageFont{40, true}, IM_COL32_WHITE, "王小明");
  EXPECT_EQ(gui.list()->VtxBuffer.Size, 0);
  // Back to the system's faces.
  set_stage_font_data("", 0, "", 0);
  EXPECT_TRUE(stage_fonts_loaded());
}

TEST_F(GlyphCache, RareFaceIsTheLastFallbackOfTheBoldFamily) {
  std::string rare_path;
  for (const std::string& path : native_platform().rare_font_files())
    if (native_platform().read_file(path, 256ull << 20).ok) {
      rare_path = path;
      break;
    }
  if (rare_path.empty()) GTEST_SKIP() << "no rare-ideograph font installed";
  struct Case {
    char32_t c;
    StageFace with_rare;  // which face draws it with a rare font listed
    StageFace without;    // and with none
  };
  const Case cases[] = {
      {0x2A6A5, StageFace::Rare, StageFace::None},  // 𪚥
      {0x20000, StageFace::Rare, StageFace::None},  // 𠀀
      {U'王', StageFace::Bold, StageFace::Bold},    {U'A', StageFace::Bold, StageFace::Bold},
      {0x10FFFD, StageFace::None, StageFace::None},  // in no font
  };
  ScopedFakePlatform fake;
  for (bool listed : {true, false}) {
    fake->rare_fonts = listed ? std::vector<std::string>{"/nonexistent/rare.ttf", rare_path}
                              : std::vector<std::string>{};
    shutdown_stage_glyphs();
    for (const Case& k : cases)
      EXPECT_EQ(stage_glyph_face(k.c, true), listed ? k.with_rare : k.without)
          << std::hex << static_cast<std::uint32_t>(k.c) << " listed " << listed;
    // Both rare ideographs draw, one size wide each, as quads of ink.
    HeadlessImGui gui;
    const std::string name = "王\xF0\xAA\x9A\xA5\xF0\xA0\x80\x80";
    if (listed) {
      EXPECT_NEAR(stage_text_size(name, StageFont{100, true}).x, 300, 9);
    }
    draw_stage_text(gui.list(), ImVec2(0, 0), StageFont{100, true}, IM_COL32_WHITE, name);
    // Without it the missing-glyph box of the bold face still takes their room.
    EXPECT_EQ(gui.list()->VtxBuffer.Size, 3 * 4) << listed;
  }
  shutdown_stage_glyphs();
}

}  // namespace
}  // namespace kv
