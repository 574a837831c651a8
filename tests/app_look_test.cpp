// How the shell looks in whole headless frames: what the draw data of a frame
// holds (gradient ends, which window draws the panel edges, where a popup
// opens), the import dialog in the smallest desktop window, and the style
// that a theme leaves behind.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <optional>
#include <string>

#include "app/frame.h"
#include "app/panels.h"
#include "app_headless.h"
#include "core/celebration.h"
#include "core/import.h"
#include "import_dialog_items.h"
#include "kv_theme/theme.h"
#include "layout_items.h"
#include "model/pot.h"
#include "panels/import_dialog.h"

namespace kv {
namespace {

using testing_headless::HeadlessAppTest;

class Look : public HeadlessAppTest {
 protected:
  Look() : HeadlessAppTest({.folder = "kv-app-look-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    items.emplace();
  }
  void TearDown() override {
    items.reset();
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
    items->clear();
    app_frame(input);
  }

  void click_at(ImVec2 at) {
    testing_headless::click_frames(at, [&] { frame(); });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
  }

  const testing_headless::ItemRecorder::Item* layout(const std::string& key) const {
    return testing_headless::layout_item(*items, key);
  }
  std::optional<std::array<float, 4>> import_rect(const std::string& key) const {
    return testing_headless::import_dialog_rect(*items, key);
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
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
  // 2 x 32 lantern glow triangles, 20 overlay rays, the sparks (the stage's
  // own rays are blended into its opaque background).
  EXPECT_GT(n.fading_triangles, static_cast<int>(64 + 20 + sparks));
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
    ASSERT_TRUE(import_rect(key).has_value()) << key;
    const auto r = import_rect(key).value();
    EXPECT_GE(r[1], dialog->Pos.y) << key;
    EXPECT_LE(r[3], bottom) << key << " falls below the dialog";
  }
  ASSERT_TRUE(import_rect("impframe").has_value());
  EXPECT_GE(import_rect("impframe").value()[3] - import_rect("impframe").value()[1], 64.0f)
      << "the preview still shows rows";
  EXPECT_EQ(dialog->ScrollMax.y, 0.0f) << "at this size the preview gives way, nothing scrolls";

  // The buttons can be clicked where they are.
  click_at(testing_headless::centre_of(import_rect("取消").value()));
  EXPECT_FALSE(app->importing.dialog.has_value());
}

TEST_F(Look, EscapeCancelsTheImportDialog) {
  create(900, 560);
  const std::string before = current_list(app->data)->text;
  open_import_preview(*app, "名單.csv", long_table(), {});
  frame();
  ASSERT_TRUE(app->importing.dialog.has_value());
  FrameInput esc;
  esc.escape_pressed = true;
  frame(esc);
  EXPECT_FALSE(app->importing.dialog.has_value());
  EXPECT_EQ(current_list(app->data)->text, before);
  EXPECT_FALSE(app->save.at.has_value());

  // With one of its combo lists open, Escape closes the list first.
  open_import_preview(*app, "名單.csv", long_table(), {});
  frame();
  frame();
  ASSERT_TRUE(import_rect("impcol").has_value());
  click_at(testing_headless::centre_of(import_rect("impcol").value()));
  ASSERT_TRUE(ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId));
  frame(esc);
  EXPECT_TRUE(app->importing.dialog.has_value());
  frame();
  EXPECT_FALSE(ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId));
  frame(esc);
  EXPECT_FALSE(app->importing.dialog.has_value());
}

// ---- styling ----

ImU32 theme_u32(std::size_t slot) {
  const Rgba c = theme_colour(slot);
  return IM_COL32(c.r, c.g, c.b, c.a);
}

const ImDrawList* draw_list_of(const char* owner, int* index = nullptr) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* dl = data->CmdLists[l];
    if (dl->_OwnerName && std::string(dl->_OwnerName) == owner) {
      if (index) *index = l;
      return dl;
    }
  }
  return nullptr;
}

// The bounds of the vertices of `dl` in exactly `col` inside `within`.
ImRect vertices_of(const ImDrawList* dl, ImU32 col, ImRect within) {
  ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const ImDrawVert& v : dl->VtxBuffer)
    if (v.col == col && within.Contains(v.pos)) r.Add(v.pos);
  return r;
}

// The outline of a filled shape as it stands on screen. With anti-aliasing a
// fill is an inner polygon in the full colour, half a pixel inside the shape's
// edge, and a fringe of the same colour with alpha 0, half a pixel outside it;
// the edge lies midway. Measuring the inner polygon alone puts a figure exactly
// one pixel short of the shape, where the last bits of sin/cos (which glibc
// picks by processor) decide on which side of a whole-pixel margin it falls.
ImRect fill_outline_of(const ImDrawList* dl, ImU32 col, ImRect within) {
  const ImRect inner = vertices_of(dl, col, within);
  ImRect grown = within;
  grown.Expand(1.0f);
  const ImRect fringe = vertices_of(dl, col & ~IM_COL32_A_MASK, grown);
  if (inner.Min.x == FLT_MAX || fringe.Min.x == FLT_MAX) return inner;
  return ImRect((inner.Min.x + fringe.Min.x) * 0.5f, (inner.Min.y + fringe.Min.y) * 0.5f,
                (inner.Max.x + fringe.Max.x) * 0.5f, (inner.Max.y + fringe.Max.y) * 0.5f);
}

ImRect rect_of(const std::array<float, 4>& r) { return ImRect(r[0], r[1], r[2], r[3]); }

TEST_F(Look, EveryThemeDimsModalsInBlackAndGivesPopupsAMargin) {
  create(900, 560);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_GT(style.WindowPadding.x, 4.0f);
  EXPECT_GT(style.WindowPadding.y, 4.0f);
  EXPECT_GT(style.PopupRounding, 0.0f);
  EXPECT_GT(style.WindowRounding, 0.0f);
  for (std::size_t theme = 0; theme <= 4; ++theme) {
    set_current_theme(theme);
    apply_theme_to_style();
    const ImVec4 dim = style.Colors[ImGuiCol_ModalWindowDimBg];
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(dim), IM_COL32(0, 0, 0, 100)) << theme;
    // Widgets keep the outline of idle widgets; windows take theirs when begun.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Border]), theme_u32(5)) << theme;
  }
}

TEST_F(Look, PanelEdgesLieUnderTheImportDialog) {
  create(900, 560);
  open_import_preview(*app, "名單.csv", long_table(), {});
  frame();
  frame();
  int side = -1, dialog = -1;
  const ImDrawList* side_list = draw_list_of("##side", &side);
  ASSERT_TRUE(side_list);
  ASSERT_TRUE(draw_list_of("匯入名單###import", &dialog));
  EXPECT_LT(side, dialog);
  // The side panel draws its own edge, down its left side.
  const ImU32 edge = ImGui::GetColorU32(ImGuiCol_Separator);
  const ImRect line = vertices_of(side_list, edge, ImRect(0, 0, 901, 561));
  ASSERT_LT(line.Min.x, FLT_MAX);
  // In its own column of pixels: half a pixel of margin, so a line in the
  // next column fails rather than sitting on the margin's edge.
  EXPECT_NEAR(line.GetCenter().x, 900 - 372 + 0.5f, 0.5f);
  EXPECT_GE(line.GetHeight(), 400.0f);
  // Nothing of the panels is painted over every window.
  EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
}

TEST_F(Look, ImportDialogIsOutlinedLikeAWindowAndItsIconsAreIdleFilled) {
  for (bool mobile : {false, true}) {
    SCOPED_TRACE(mobile ? "mobile" : "desktop");
    if (app) {
      items.reset();
      app.reset();
      ImGui::DestroyContext();
      testing_headless::create_headless_context(ImVec2(900, 560));
      items.emplace();
    }
    create(mobile ? 400 : 900, mobile ? 720 : 560, mobile);
    open_import_preview(*app, "名單.csv", long_table(), {});
    frame();
    frame();
    const ImDrawList* dl = draw_list_of("匯入名單###import");
    ASSERT_TRUE(dl);
    ImGuiWindow* w = ImGui::FindWindowByName("匯入名單###import");
    ASSERT_TRUE(w);
    // The window's outline is in theme colour 6 down its left side (a stroke
    // has vertices at its corners only).
    const ImRect left(w->Pos.x - 3, w->Pos.y - 3, w->Pos.x + 3, w->Pos.y + w->Size.y + 3);
    EXPECT_GT(vertices_of(dl, theme_u32(6), left).GetHeight(), w->Size.y - 20);

    // The check box: a square in the idle widgets' colour, 20 points on a phone
    // and as high as the row on the desktop, in a row as high as the buttons.
    ASSERT_TRUE(import_rect("重複的只留一筆").has_value());
    const ImRect item = rect_of(import_rect("重複的只留一筆").value());
    EXPECT_NEAR(item.GetHeight(), ImGui::GetFrameHeight(), 0.5f);
    // Measured at the fill's edge, fringe included: the box is its full size
    // on screen. A margin of a quarter point leaves room for float rounding
    // and none for a box a pixel too small or too large.
    const ImRect box = fill_outline_of(dl, theme_u32(2), item);
    ASSERT_LT(box.Min.x, FLT_MAX) << "no idle fill in theme colour 2";
    const float want = mobile ? 20.0f : ImGui::GetFrameHeight();
    EXPECT_NEAR(box.GetWidth(), want, 0.25f);
    EXPECT_NEAR(box.GetHeight(), want, 0.25f);
    EXPECT_NEAR(box.GetCenter().y, item.GetCenter().y, 0.25f);
  }
}

TEST_F(Look, ListComboKeepsItsItemsOffThePopupOutline) {
  create(900, 560);
  for (int i = 0; i < 3; ++i) {
    app->data.lists.push_back(app->data.lists.front());
    app->data.lists.back().name = "名單" + std::to_string(i);
  }
  frame();
  const testing_headless::ItemRecorder::Item* combo = layout("list");
  ASSERT_TRUE(combo);
  click_at(testing_headless::centre_of(combo->rect));
  frame();
  ImGuiContext& g = *GImGui;
  ASSERT_FALSE(g.OpenPopupStack.empty());
  ImGuiWindow* popup = g.OpenPopupStack.back().Window;
  ASSERT_TRUE(popup);
  const std::size_t last = app->data.lists.size() - 1;
  const testing_headless::ItemRecorder::Item* first_item = layout("list/item/0");
  const testing_headless::ItemRecorder::Item* last_item =
      layout("list/item/" + std::to_string(last));
  ASSERT_TRUE(first_item && last_item);
  EXPECT_GE(first_item->rect[1], popup->Pos.y + 4) << "first item under the outline";
  EXPECT_LE(last_item->rect[3], popup->Pos.y + popup->Size.y - 4) << "last item cut";
}

TEST_F(Look, ColourMenuDropsDownFromItsButton) {
  create(900, 560);
  const testing_headless::ItemRecorder::Item* button = layout("menu/colour");
  ASSERT_TRUE(button);
  const ImRect b = rect_of(button->rect);
  // Clicked near its top edge: the menu still starts under the button.
  click_at(ImVec2(b.GetCenter().x, b.Min.y + 2));
  frame();
  ImGuiContext& g = *GImGui;
  ASSERT_FALSE(g.OpenPopupStack.empty());
  ImGuiWindow* menu = g.OpenPopupStack.back().Window;
  ASSERT_TRUE(menu);
  EXPECT_GE(menu->Pos.y, b.Max.y - 0.5f);
  EXPECT_LE(menu->Pos.y, b.Max.y + 8);
  // Its right edge is the button's (whole pixels: a half-pixel margin).
  EXPECT_NEAR(menu->Pos.x + menu->Size.x, b.Max.x, 0.5f);
  EXPECT_GE(menu->Pos.x, 0.0f);
}

TEST_F(Look, SelectedTabIsFramedInTheSelectionOutline) {
  create(900, 560);
  const testing_headless::ItemRecorder::Item* tab = layout("tab/0");
  ASSERT_TRUE(tab);
  // The tab bar is drawn inside the side panel's inner region.
  const ImDrawList* side = nullptr;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const char* owner = data->CmdLists[l]->_OwnerName;
    if (!side && owner && std::string(owner).rfind("##side/##inner", 0) == 0)
      side = data->CmdLists[l];
  }
  ASSERT_TRUE(side);
  ImRect around = rect_of(tab->rect);
  around.Expand(3.0f);
  const ImRect frame_rect = vertices_of(side, theme_u32(7), around);
  ASSERT_LT(frame_rect.Min.x, FLT_MAX) << "no outline in theme colour 7";
  EXPECT_GE(frame_rect.GetWidth(), rect_of(tab->rect).GetWidth() - 1);
  EXPECT_GE(frame_rect.GetHeight(), rect_of(tab->rect).GetHeight() - 1);
}

TEST_F(Look, ConfirmBoxKeepsItsTextOffItsOutline) {
  create(400, 720, /*mobile=*/true);
  app->pending_confirm = PendingConfirm{"刪除名單「今天吃什麼」？", ConfirmAction::DeleteList, 0};
  frame();
  frame();
  ImGuiWindow* box = ImGui::GetTopMostPopupModal();
  ASSERT_TRUE(box);
  const testing_headless::ItemRecorder::Item* ok = layout("confirm/ok");
  const testing_headless::ItemRecorder::Item* cancel = layout("confirm/cancel");
  ASSERT_TRUE(ok && cancel);
  EXPECT_GE(ok->rect[0], box->Pos.x + 6);
  EXPECT_LE(cancel->rect[2], box->Pos.x + box->Size.x - 6);
  EXPECT_LE(ok->rect[3], box->Pos.y + box->Size.y - 6);
  EXPECT_GE(box->ContentRegionRect.Min.y, box->Pos.y + 6) << "the message starts off the outline";
  EXPECT_GT(box->WindowRounding, 0.0f);
}

}  // namespace
}  // namespace kv
