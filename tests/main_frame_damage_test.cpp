#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "main/frame_damage.h"

namespace kv {
namespace {

// A frame of draw lists, each command a triangle (or a callback), as ImGui's
// renderer gets it.
struct Frame {
  std::vector<std::unique_ptr<ImDrawList>> lists;
  std::vector<ImDrawList*> pointers;
  ImDrawData data;
  std::size_t textures = 1;

  explicit Frame(int lists_count = 1, ImVec2 size = ImVec2(200, 100), float scale = 1.0f) {
    for (int i = 0; i < lists_count; ++i) lists.push_back(std::make_unique<ImDrawList>(nullptr));
    data.Valid = true;
    data.DisplaySize = size;
    data.FramebufferScale = ImVec2(scale, scale);
  }
  ImDrawList& list(int i = 0) { return *lists[static_cast<std::size_t>(i)]; }
  void triangle(int l, ImVec2 a, ImVec2 b, ImVec2 c, ImVec4 clip = ImVec4(0, 0, 1000, 1000)) {
    ImDrawList& dl = list(l);
    ImDrawCmd cmd;
    cmd.ClipRect = clip;
    cmd.TextureId = reinterpret_cast<ImTextureID>(std::intptr_t{7});
    cmd.VtxOffset = 0;
    cmd.IdxOffset = static_cast<unsigned>(dl.IdxBuffer.Size);
    cmd.ElemCount = 3;
    for (ImVec2 p : {a, b, c}) {
      dl.IdxBuffer.push_back(static_cast<ImDrawIdx>(dl.VtxBuffer.Size));
      dl.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0, 0), IM_COL32_WHITE});
    }
    dl.CmdBuffer.push_back(cmd);
  }
  void callback(int l, ImDrawCallback cb, void* data_ptr) {
    ImDrawCmd cmd;
    cmd.UserCallback = cb;
    cmd.UserCallbackData = data_ptr;
    list(l).CmdBuffer.push_back(cmd);
  }
  ImDrawData& draw() {
    pointers.clear();
    for (auto& l : lists) pointers.push_back(l.get());
    data.CmdLists = pointers.data();
    data.CmdListsCount = static_cast<int>(pointers.size());
    return data;
  }
};

void blend_off(const ImDrawList*, const ImDrawCmd*) {}

// The scissor box ImGui's OpenGL renderer sets for a command, in pixels from
// the top (its formula, with Y turned back).
PixelBox renderer_scissor(const ImDrawData& d, const ImDrawCmd& cmd) {
  const ImVec2 off = d.DisplayPos, s = d.FramebufferScale;
  const int fb_height = static_cast<int>(d.DisplaySize.y * s.y);
  const ImVec2 mn((cmd.ClipRect.x - off.x) * s.x, (cmd.ClipRect.y - off.y) * s.y);
  const ImVec2 mx((cmd.ClipRect.z - off.x) * s.x, (cmd.ClipRect.w - off.y) * s.y);
  if (mx.x <= mn.x || mx.y <= mn.y) return {};
  const int x = static_cast<int>(mn.x),
            gl_y = static_cast<int>(static_cast<float>(fb_height) - mx.y);
  const int w = static_cast<int>(mx.x - mn.x), h = static_cast<int>(mx.y - mn.y);
  return {x, fb_height - gl_y - h, x + w, fb_height - gl_y};
}

bool covers(const std::vector<PixelBox>& rects, const PixelBox& r) {
  long long inside = 0;
  for (const PixelBox& p : rects) inside += intersect(p, r).area();
  return inside == r.area();
}

// A frame that draws the same as the last one shows is not drawn again; a
// change anywhere the picture depends on is seen.
TEST(FrameDamage, NothingOnlyWhenEveryPartOfTheDrawDataIsTheSame) {
  auto make = [] {
    Frame f;
    f.triangle(0, ImVec2(0, 5), ImVec2(10, 5), ImVec2(20, 5), ImVec4(0, 0, 100, 50));
    return f;
  };
  using Change = void (*)(Frame&);
  const std::pair<const char*, Change> changes[] = {
      {"vertex moved", [](Frame& f) { f.list().VtxBuffer[1].pos.x += 0.25f; }},
      {"vertex colour", [](Frame& f) { f.list().VtxBuffer[2].col = IM_COL32(1, 2, 3, 4); }},
      {"texture coordinate", [](Frame& f) { f.list().VtxBuffer[0].uv.y = 0.5f; }},
      {"index", [](Frame& f) { f.list().IdxBuffer[2] = 1; }},
      {"clip rectangle", [](Frame& f) { f.list().CmdBuffer[0].ClipRect.z = 99; }},
      {"texture", [](Frame& f) { f.list().CmdBuffer[0].TextureId = nullptr; }},
      {"window size", [](Frame& f) { f.data.DisplaySize.x = 120; }},
      {"pixel scale", [](Frame& f) { f.data.FramebufferScale = ImVec2(1.5f, 1.5f); }},
      {"glyph pages redrawn", [](Frame& f) { f.textures = 2; }},
      {"one more command",
       [](Frame& f) {
         f.triangle(0, {1, 1}, {2, 2}, {1, 3});
       }},
      {"a callback before",
       [](Frame& f) {
         f.list().CmdBuffer.push_front(ImDrawCmd{});
         f.list().CmdBuffer[0].UserCallback = blend_off;
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    FrameDamage shown;
    Frame a = make(), b = make();
    EXPECT_TRUE(shown.compare(a.draw(), a.textures).full);  // nothing on screen yet
    EXPECT_TRUE(shown.compare(b.draw(), b.textures).none());
    change(b);
    EXPECT_FALSE(shown.compare(b.draw(), b.textures).none());
    EXPECT_TRUE(shown.compare(b.draw(), b.textures).none());
    shown.forget();  // the window's picture was lost
    EXPECT_TRUE(shown.compare(b.draw(), b.textures).full);
  }
}

// Only the pixels a changed command reached, before and after, are drawn
// again; a command that stayed the same, even at another place in the
// buffers, adds nothing.
TEST(FrameDamage, ChangedPixelsAreWhereTheChangedCommandWasAndIs) {
  auto make = [](float x, bool extra_first) {
    Frame f(2);
    if (extra_first) f.triangle(0, {150, 80}, {152, 80}, {150, 82});
    f.triangle(0, {x, 10}, {x + 10, 10}, {x, 20});
    f.triangle(1, {100, 50}, {120, 50}, {100, 70});
    if (!extra_first) f.triangle(0, {150, 80}, {152, 80}, {150, 82});
    return f;
  };
  FrameDamage shown;
  Frame a = make(10, false);
  shown.compare(a.draw(), 1);
  Frame b = make(40, false);
  const FrameDamage::Change c = shown.compare(b.draw(), 1);
  ASSERT_FALSE(c.full);
  EXPECT_TRUE(covers(c.rects, {10, 10, 20, 20}));  // where it was
  EXPECT_TRUE(covers(c.rects, {40, 10, 50, 20}));  // where it is
  long long area = 0;
  for (const PixelBox& r : c.rects) {
    area += r.area();
    EXPECT_TRUE(intersect(r, {100, 50, 120, 70}).empty()) << "the other list's triangle";
  }
  EXPECT_LE(area, 2 * 14 * 14);  // the two boxes with a pixel's margin round them

  // Commands came or went in list 0: its commands then and now; list 1 not.
  Frame d = make(40, true);
  const FrameDamage::Change moved = shown.compare(d.draw(), 1);
  ASSERT_FALSE(moved.full);
  EXPECT_TRUE(covers(moved.rects, {150, 80, 152, 82}));
  for (const PixelBox& r : moved.rects) EXPECT_TRUE(intersect(r, {101, 51, 119, 69}).empty());
}

// Each piece is a draw of every command that meets it: pieces that fill
// nearly all of their bounding box are drawn as the box, pieces far apart
// stay apart.
TEST(FrameDamage, PiecesThatFillTheirBoxAreDrawnAsTheBox) {
  auto make = [](float dy) {
    Frame f;
    for (float x : {0.0f, 40.0f, 80.0f})  // boxes side by side
      f.triangle(0, {x, dy}, {x + 80, dy}, {x, dy + 80});
    return f;
  };
  FrameDamage shown;
  Frame a = make(0);
  shown.compare(a.draw(), 1);
  Frame b = make(4);
  const FrameDamage::Change c = shown.compare(b.draw(), 1);
  ASSERT_FALSE(c.full);
  ASSERT_EQ(c.rects.size(), 1u);
  EXPECT_TRUE(covers(c.rects, {0, 0, 160, 84}));

  Frame far_apart;
  far_apart.triangle(0, {0, 0}, {10, 0}, {0, 10});
  far_apart.triangle(0, {180, 80}, {190, 80}, {180, 90});
  shown.forget();
  shown.compare(far_apart.draw(), 1);
  for (ImDrawVert& v : far_apart.list().VtxBuffer) v.pos.y += 1;
  EXPECT_GT(shown.compare(far_apart.draw(), 1).rects.size(), 1u);
}

// A callback sets render state (blending, a program) for every command
// after it, in later lists too: when it changes, so do their pixels.
TEST(FrameDamage, AChangedCallbackDamagesTheCommandsAfterIt) {
  int x = 0, y = 0;
  auto make = [&](void* state) {
    Frame f(2);
    f.triangle(0, {0, 0}, {10, 0}, {0, 10});
    f.callback(0, blend_off, state);
    f.triangle(0, {50, 50}, {60, 50}, {50, 60});
    f.triangle(1, {150, 50}, {160, 50}, {150, 60});
    return f;
  };
  FrameDamage shown;
  Frame a = make(&x);
  shown.compare(a.draw(), 1);
  Frame b = make(&y);
  const FrameDamage::Change c = shown.compare(b.draw(), 1);
  ASSERT_FALSE(c.full);
  EXPECT_TRUE(covers(c.rects, {50, 50, 60, 60}));
  EXPECT_TRUE(covers(c.rects, {150, 50, 160, 60}));
  for (const PixelBox& r : c.rects) EXPECT_TRUE(intersect(r, {2, 2, 5, 5}).empty());
}

// The pieces never overlap (a command drawn into two overlapping pieces
// would blend twice) and hold every pixel added, on a grid checked pixel by
// pixel.
TEST(PixelRegion, PiecesNeverOverlapAndHoldEveryPixelAdded) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(0, 60), side(0, 25);
  for (int round = 0; round < 50; ++round) {
    PixelRegion region;
    std::vector<int> wanted(90 * 90, 0), got(90 * 90, 0);
    const int adds = 1 + round % 12;
    for (int i = 0; i < adds; ++i) {
      const int x = at(random), y = at(random);
      const PixelBox r{x, y, x + side(random), y + side(random)};
      region.add(r);
      for (int py = r.y0; py < r.y1; ++py)
        for (int px = r.x0; px < r.x1; ++px) wanted[py * 90 + px] = 1;
    }
    for (const PixelBox& p : region.rects())
      for (int py = p.y0; py < p.y1; ++py)
        for (int px = p.x0; px < p.x1; ++px) ++got[py * 90 + px];
    EXPECT_EQ(got, wanted) << "round " << round;
  }
}

// Cut to the changed pixels, each command is drawn once per piece it meets,
// with the renderer setting exactly that piece as its scissor at every pixel
// scale, and only with its triangles that reach the piece; a command that
// meets none is left out, a callback stays.
TEST(FrameDamage, CutCommandsGetExactScissorsAndOnlyTheirTriangles) {
  for (float scale : {1.0f, 1.25f, 1.5f, 2.0f, 2.25f}) {
    SCOPED_TRACE(scale);
    Frame f(1, ImVec2(400, 300), scale);
    f.data.DisplayPos = ImVec2(3.5f, 7.0f);
    const ImVec2 o = f.data.DisplayPos;
    // One command of two triangles, far apart; another away from both pieces.
    f.triangle(0, {o.x + 10, o.y + 10}, {o.x + 30, o.y + 10}, {o.x + 10, o.y + 30});
    ImDrawList& dl = f.list();
    for (ImVec2 p : {ImVec2(o.x + 300, o.y + 200), ImVec2(o.x + 320, o.y + 200),
                     ImVec2(o.x + 300, o.y + 220)}) {
      dl.IdxBuffer.push_back(static_cast<ImDrawIdx>(dl.VtxBuffer.Size));
      dl.VtxBuffer.push_back(ImDrawVert{p, ImVec2(0, 0), IM_COL32_WHITE});
    }
    dl.CmdBuffer.back().ElemCount = 6;
    f.callback(0, blend_off, nullptr);
    f.triangle(0, {o.x + 150, o.y + 150}, {o.x + 160, o.y + 150}, {o.x + 150, o.y + 160});

    FrameDamage shown;
    shown.compare(f.draw(), 1);
    auto px = [&](float v) { return static_cast<int>(v * scale); };
    const std::vector<PixelBox> pieces = {{px(10) + 3, px(10) + 2, px(10) + 17, px(10) + 9},
                                          {px(300) + 1, px(200) + 2, px(300) + 15, px(200) + 12}};
    shown.limit_to(f.data, pieces);
    ASSERT_EQ(dl.CmdBuffer.Size, 3);
    EXPECT_EQ(renderer_scissor(f.data, dl.CmdBuffer[0]), pieces[0]);
    EXPECT_EQ(renderer_scissor(f.data, dl.CmdBuffer[1]), pieces[1]);
    EXPECT_EQ(dl.CmdBuffer[0].ElemCount, 3u);
    EXPECT_EQ(dl.CmdBuffer[1].ElemCount, 3u);
    EXPECT_EQ(dl.VtxBuffer[dl.IdxBuffer[dl.CmdBuffer[0].IdxOffset]].pos.x, o.x + 10);
    EXPECT_EQ(dl.VtxBuffer[dl.IdxBuffer[dl.CmdBuffer[1].IdxOffset]].pos.x, o.x + 300);
    EXPECT_EQ(dl.CmdBuffer[2].UserCallback, blend_off);
  }
}

}  // namespace
}  // namespace kv
