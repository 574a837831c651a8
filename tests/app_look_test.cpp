// How the shell looks in whole headless frames: what the draw data of a frame
// holds (gradient ends, which window draws the panel edges, where a popup
// opens), the import dialog in the smallest desktop window, and the style
// that a theme leaves behind.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/app.h"
#include "app/import.h"
#include "app/panels.h"
#include "app_headless.h"
#include "kv_theme/theme.h"
#include "model/pot.h"
#include "panels/import_dialog.h"
#include "stage/celebration.h"

namespace kv {
namespace {

using testing_headless::HeadlessAppTest;

class Look : public HeadlessAppTest {
 protected:
  Look() : HeadlessAppTest({.folder = "kv-app-look-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    watch_import_dialog(&rects);
    watch_layout(&watch);
  }
  void TearDown() override {
    watch_layout(nullptr);
    watch_import_dialog(nullptr);
    HeadlessAppTest::TearDown();
  }

  void create(float width, float height, bool mobile = false) {
    set_mobile_layout(mobile);
    ImGui::GetIO().DisplaySize = ImVec2(width, height);
    // The program's text is 15 points; the headless atlas has only ImGui's
    // 13-point font, scaled up here so that rows are as high as on screen.
    ImGui::GetIO().FontGlobalScale = 15.0f / ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    create_app_from("Korvane-Ruvella資料.dat");
    frame();
  }

  void frame(FrameInput input = {}) {
    t += 0.05;
    input.time = t;
    rects.clear();
    watch.items.clear();
    watch.labels.clear();
    app_frame(input);
  }

  void click_at(ImVec2 at) {
    testing_headless::click_frames(at, [&] { frame(); });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
  }

  ImportDialogRects rects;
  LayoutWatch watch;
  double t = 1.0;
};

// ---- gradients ----

std::uint32_t rgb_of(ImU32 c) { return c & ~IM_COL32_A_MASK; }
std::uint32_t alpha_of(ImU32 c) { return (c >> IM_COL32_A_SHIFT) & 0xFF; }

struct FadeCount {
  int fading_triangles = 0;  // triangles with both an alpha-0 and a visible vertex
  int dark_ends = 0;         // alpha-0 vertices coloured unlike every visible neighbour
};

// Every triangle of the frame's draw data: a vertex of alpha 0 next to a
// visible one must carry that neighbour's colour, or the straight-alpha blend
// passes through another colour (black, mostly) on its way out.
FadeCount count_fades(const ImDrawData* data) {
  FadeCount n;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* dl = data->CmdLists[l];
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
      if (cmd.UserCallback) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImU32 c[3];
        for (int k = 0; k < 3; ++k)
          c[k] = dl
                     ->VtxBuffer[static_cast<int>(
                         cmd.VtxOffset + dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])]
                     .col;
        bool any_clear = false, any_visible = false;
        for (ImU32 v : c) (alpha_of(v) == 0 ? any_clear : any_visible) = true;
        if (!any_clear || !any_visible) continue;
        ++n.fading_triangles;
        for (ImU32 v : c) {
          if (alpha_of(v) != 0) continue;
          bool matches = false;
          for (ImU32 w : c) matches = matches || (alpha_of(w) != 0 && rgb_of(w) == rgb_of(v));
          if (!matches) ++n.dark_ends;
        }
      }
    }
  }
  return n;
}

TEST_F(Look, StageGlowsRaysAndTrailsFadeInTheirOwnColour) {
  create(1280, 820);
  // A big celebration with its firework sparks in flight, and the result
  // overlay (its own rays) over the stage with its lanterns.
  Celebration& c = app->celebration;
  burst_celebration(c, ImVec2(0, 60), ImVec2(900, 820), true);
  for (int i = 0; i < 20; ++i) step_particles(c, 0.05f, ImVec2(0, 60), ImVec2(900, 820));
  std::size_t sparks = 0;
  for (const Particle& p : c.particles) sparks += p.kind == ParticleKind::Spark;
  ASSERT_GT(sparks, 0u);
  app->phase = ResultsShown{t - 2.0};
  frame();

  FadeCount n = count_fades(ImGui::GetDrawData());
  // 18 stage rays, 2 x 32 lantern glow triangles, 20 overlay rays, the sparks.
  EXPECT_GT(n.fading_triangles, static_cast<int>(18 + 64 + 20 + sparks));
  EXPECT_EQ(n.dark_ends, 0);
}

// ---- the import dialog in the smallest desktop window ----

// A table with a header, two columns and a duplicate: every option row shows.
std::string long_table() {
  std::string text = "編號,姓名\n";
  for (int i = 1; i <= 40; ++i) text += std::to_string(i) + ",名字" + std::to_string(i) + "\n";
  text += "1,名字1\n";
  return text;
}

TEST_F(Look, ImportButtonsStayInsideTheSmallestDesktopWindow) {
  create(900, 560);
  open_import_preview(*app, "名單.csv", long_table(), {});
  for (int i = 0; i < 4; ++i) frame();
  ImGuiWindow* dialog = ImGui::FindWindowByName("匯入名單###import");
  ASSERT_TRUE(dialog);
  const float bottom = std::min(dialog->Pos.y + dialog->Size.y, 560.0f);
  for (const char* key : {"取代目前名單", "加在後面", "取消"}) {
    ASSERT_TRUE(rects.count(key)) << key;
    const auto& r = rects.at(key);
    EXPECT_GE(r[1], dialog->Pos.y) << key;
    EXPECT_LE(r[3], bottom) << key << " falls below the dialog";
  }
  ASSERT_TRUE(rects.count("impframe"));
  EXPECT_GE(rects.at("impframe")[3] - rects.at("impframe")[1], 64.0f)
      << "the preview still shows rows";
  EXPECT_EQ(dialog->ScrollMax.y, 0.0f) << "at this size the preview gives way, nothing scrolls";

  // The buttons can be clicked where they are.
  click_at(testing_headless::centre_of(rects.at("取消")));
  EXPECT_FALSE(app->import_dialog.has_value());
}

TEST_F(Look, EscapeCancelsTheImportDialog) {
  create(900, 560);
  const std::string before = current_list(app->data)->text;
  open_import_preview(*app, "名單.csv", long_table(), {});
  frame();
  ASSERT_TRUE(app->import_dialog.has_value());
  FrameInput esc;
  esc.escape_pressed = true;
  frame(esc);
  EXPECT_FALSE(app->import_dialog.has_value());
  EXPECT_EQ(current_list(app->data)->text, before);
  EXPECT_FALSE(app->save_at.has_value());

  // With one of its combo lists open, Escape closes the list first.
  open_import_preview(*app, "名單.csv", long_table(), {});
  frame();
  frame();
  ASSERT_TRUE(rects.count("impcol"));
  click_at(testing_headless::centre_of(rects.at("impcol")));
  ASSERT_TRUE(ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId));
  frame(esc);
  EXPECT_TRUE(app->import_dialog.has_value());
  frame();
  EXPECT_FALSE(ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId));
  frame(esc);
  EXPECT_FALSE(app->import_dialog.has_value());
}

}  // namespace
}  // namespace kv
