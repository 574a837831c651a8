// The mobile settings page driven by taps: App frames in the mobile layout
// with an ImGui context and no renderer, taps where the page drew its
// controls, and the list, the App and the save schedule checked after each.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/frame.h"
#include "app_headless.h"
#include "audio/engine.h"
#include "core/import.h"
#include "item_recorder.h"
#include "mobile/field_editor.h"
#include "mobile/mobile_page.h"
#include "model/pot.h"
#include "panels/records_tab.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "stage/paint.h"

namespace kv {
namespace {

// ---- the field values behind the edit box ----
TEST(MobileFields, StoredValuesKeepTheDesktopLimits) {
  DrawList base;
  base.id = 3;
  base.name = "尾牙";
  base.prizes = {Prize{"頭獎", "機車", 9, 1}};
  struct Case {
    MobileFieldKey key;
    const char* text;
    bool stored;
  } cases[] = {
      {{3, MobileField::ListName, 0}, "  春酒　", true},
      {{3, MobileField::ListName, 0}, " 　", false},
      {{3, MobileField::ListName, 0},
       "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十壹",
       false},
      {{3, MobileField::RangeFrom, 0}, "0", true},
      {{3, MobileField::RangeTo, 0}, "9999999", true},
      {{3, MobileField::RangeTo, 0}, "10000000", false},
      {{3, MobileField::RangeFrom, 0}, "-1", false},
      {{3, MobileField::RangeFrom, 0}, "12a", false},
      {{3, MobileField::PerPress, 0}, "50", true},
      {{3, MobileField::PerPress, 0}, "0", false},
      {{3, MobileField::PerPress, 0}, "51", false},
      {{3, MobileField::RankPlaces, 9}, "9999", true},
      {{3, MobileField::RankPlaces, 9}, "10000", false},
      {{3, MobileField::RankPlaces, 9}, "0", false},
      {{3, MobileField::RankName, 9}, "", true},
      {{3, MobileField::RankName, 9}, "一二三四五六七八九十一二三四五六七八九十", true},
      {{3, MobileField::RankName, 9}, "一二三四五六七八九十一二三四五六七八九十壹", false},
      {MobileFieldKey{3, MobileField::Prize, 9},
       "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十壹", false},
      {{3, MobileField::Prize, 9}, "電視", true},
      {{3, MobileField::Prize, 8}, "電視", false},     // no such rank
      {{4, MobileField::ListName, 0}, "別的", false},  // another list's field
      {{3, MobileField::Text, 0}, "甲\n乙", true},
      {{3, MobileField::Excluded, 0}, "4, 13", true},
  };
  for (const auto& c : cases) {
    DrawList l = base;
    SCOPED_TRACE(testing::Message() << c.key.list_id << " " << static_cast<int>(c.key.field) << " "
                                    << c.key.prize_id << " " << c.text);
    EXPECT_EQ(store_mobile_field(l, c.key, c.text), c.stored);
    if (!c.stored) {
      EXPECT_TRUE(draw_lists_equal(l, base));
    }
  }
  DrawList l = base;
  ASSERT_TRUE(store_mobile_field(l, MobileFieldKey{3, MobileField::ListName, 0}, "  春酒　"));
  EXPECT_EQ(l.name, "春酒");
  ASSERT_TRUE(store_mobile_field(l, MobileFieldKey{3, MobileField::RankPlaces, 9}, " 25 "));
  EXPECT_EQ(l.prizes[0].places, 25u);

  // Values already longer than the limit (a copy's "… 複本") can be kept as
  // they are, but not changed into another over-long value.
  l.name = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十 複本";
  EXPECT_TRUE(store_mobile_field(l, MobileFieldKey{3, MobileField::ListName, 0}, l.name));
  EXPECT_FALSE(store_mobile_field(l, MobileFieldKey{3, MobileField::ListName, 0}, l.name + "二"));
}

// ---- the page, frame by frame ----
// On a phone held upright (400 x 720), so most of a tab lies below the fold.
class MobilePage : public testing_headless::HeadlessAppTest {
 protected:
  MobilePage()
      : HeadlessAppTest(
            {.folder = "kv-mobile-test-", .display = ImVec2(400, 720), .mobile = true}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    create_app_from("data.dat");
    app->ui.settings_page = true;
    // Outlines drawn from the atlas would count as text in glyphs_in().
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
    items.emplace();
  }
  void TearDown() override {
    items.reset();
    HeadlessAppTest::TearDown();
  }

  void frame() {
    items->clear();
    t += 0.01;
    FrameInput input;
    input.time = t;
    app_frame(input);
  }

  // Scrolls the page with the mouse wheel, as a user swipes, until the
  // control drawn under `name` is wholly on the screen.
  void scroll_to(const std::string& name) {
    ImGuiIO& io = ImGui::GetIO();
    const float bottom = io.DisplaySize.y;
    for (int i = 0; i < 200; ++i) {
      frame();
      const Item* item = find(name);
      if (!item || (item->rect[1] >= 0 && item->rect[3] <= bottom)) break;
      io.MousePos = ImVec2(io.DisplaySize.x / 2, bottom - 20);
      io.MouseWheel = item->rect[3] > bottom ? -0.5f : 0.5f;
      frame();
    }
    io.MousePos = ImVec2(-1, -1);
  }

  // A tap on the control drawn under `name`: scrolled into view, then hover,
  // press, release.
  void tap(const std::string& name) {
    scroll_to(name);
    const Item* item = find(name);
    ASSERT_NE(item, nullptr) << name << " is not on the page";
    testing_headless::click_frames(testing_headless::centre_of(item->rect), [&] { frame(); });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
  }

  bool enabled(const std::string& name) {
    frame();
    const Item* item = find(name);
    EXPECT_NE(item, nullptr) << name;
    return item && item->enabled;
  }

  DrawList& list() { return *current_list(app->data); }

  // Types into the field that holds the keyboard focus.
  void type(const std::string& utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
  }

  void press_enter() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kEnterKey] = true;
    frame();
    io.KeysDown[kEnterKey] = false;
    frame();
  }

  void back_key() {
    t += 0.01;
    FrameInput input;
    input.time = t;
    input.back_pressed = true;
    app_frame(input);
  }

  // The glyphs painted inside `r` in the last frame: their count and the
  // rectangle they cover (text is the only thing drawn from the font atlas).
  struct Glyphs {
    int quads = 0;
    std::array<float, 4> box{1e9f, 1e9f, -1e9f, -1e9f};
  };
  static Glyphs glyphs_in(const std::array<float, 4>& r) {
    Glyphs g;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    int corners = 0;
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int l = 0; l < dd->CmdListsCount; ++l) {
      for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
        if (v.uv.x == white.x && v.uv.y == white.y) continue;
        if (v.pos.x < r[0] || v.pos.x > r[2] || v.pos.y < r[1] || v.pos.y > r[3]) continue;
        ++corners;
        g.box = {std::min(g.box[0], v.pos.x), std::min(g.box[1], v.pos.y),
                 std::max(g.box[2], v.pos.x), std::max(g.box[3], v.pos.y)};
      }
    }
    g.quads = corners / 4;
    return g;
  }

  // A list with `n` ranks with empty names, current and shown on the page.
  void ranks(std::size_t n) {
    list().prizes.clear();
    for (std::uint32_t i = 1; i <= n; ++i) list().prizes.push_back(Prize{"", "", i, 1});
    refresh_pot(*app);
  }

  void set_text(const std::string& text) {
    list().use_numbers = false;
    list().text = text;
    refresh_pot(*app);
  }

  static constexpr int kEnterKey = 13;
  using Item = testing_headless::ItemRecorder::Item;

  // The page's controls by the names the tests use: "tab/<i>", "back",
  // "notice", "mute", "fullscreen", "rename", "new_list", "copy_list",
  // "delete_list", "import", "paste", "src/text", "src/numbers", "from", "to",
  // "zero_pad", "except", "to_text", "edit_text", "shuffle", "preview" (the
  // empty list's line in it), "no_repeat", "whole_prize", "last_first", "minus", "count",
  // "plus", "card/<i>" (only its right edge: the cards fill the page's width),
  // "card/<i>/radio", "card/<i>/name", "card/<i>/places", "card/<i>/prize",
  // "card/<i>/up", "card/<i>/del", "add_prize", "first_three", "restart",
  // "edit/box", "edit/field", "edit/ok", "edit/cancel".
  const Item* find(const std::string& name) {
    using testing_headless::ItemRecorder;
    static const std::map<std::string, std::string> kLabels = {
        {"back", "返回"},
        {"notice", "##notice"},
        {"mute", "靜音"},
        {"fullscreen", "全螢幕"},
        {"rename", "改名"},
        {"new_list", "新名單"},
        {"copy_list", "複製一份"},
        {"delete_list", "刪除"},
        {"import", "匯入 Excel／文字檔"},
        {"paste", "貼上名單"},
        {"src/numbers", "號碼範圍"},
        {"zero_pad", "位數補零（001、002…）"},
        {"to_text", "轉成名單"},
        {"edit_text", "編輯名單"},
        {"shuffle", "打散順序"},
        {"no_repeat", "抽過的不再抽（抽獎用）"},
        {"whole_prize", "一次抽完這個名次"},
        {"last_first", "由最後一名往前抽（第一名壓軸）"},
        {"minus", "－"},
        {"plus", "＋"},
        {"add_prize", "＋ 新增名次"},
        {"first_three", "帶入第一～三名"},
        {"restart", "重新開始一輪"},
        {"edit/field", "##mobile_edit"}};
    if (auto it = kLabels.find(name); it != kLabels.end()) return items->item_labelled(it->second);
    // The "名單" radio button, not the tab of that name.
    if (name == "src/text") return items->find_top("名單");
    if (name == "edit/ok" || name == "edit/cancel")
      return items->find_in_window(name == "edit/ok" ? "確定" : "取消", "##field_edit");
    if (name == "edit/box") {
      const ImGuiWindow* box = ImGui::FindWindowByName("##field_edit");
      if (box == nullptr || !box->Active) return nullptr;
      made = Item{};
      made.rect = {box->Pos.x, box->Pos.y, box->Pos.x + box->Size.x, box->Pos.y + box->Size.y};
      return &made;
    }
    if (name == "preview") {
      const std::optional<Rect> r = items->text_rect("名單是空的，點這裡輸入");
      if (!r) return nullptr;
      made = Item{};
      made.rect = *r;
      return &made;
    }
    if (name.rfind("tab/", 0) == 0) {
      static const char* const kTabs[] = {"名單", "名次獎品", "紀錄", "設定"};
      const int i = std::stoi(name.substr(4));
      return i >= 0 && i < 4 ? items->find_pushed(kTabs[i], i) : nullptr;
    }
    // The number and field buttons are found by the ID scope they are drawn in.
    for (const char* field : {"from", "to", "except", "count"})
      if (name == field)
        return items->find_if([&](const Item& item) {
          return item.seed == ItemRecorder::scope(item.window->ID, field);
        });
    int card = 0;
    char part[16] = {};
    const int parts = std::sscanf(name.c_str(), "card/%d/%15s", &card, part);
    if (parts == 1) {
      // The card's own rectangle reaches the right of the page's content.
      const Item* radio = find("card/" + std::to_string(card) + "/radio");
      if (radio == nullptr) return nullptr;
      made = *radio;
      made.rect[2] = radio->window->ContentRegionRect.Max.x;
      return &made;
    }
    if (parts != 2) return nullptr;
    const std::string what = part;
    if (what == "radio" || what == "up" || what == "del") {
      const std::string label = what == "radio" ? "##cur" : what == "up" ? "↑" : "刪";
      return items->find_pushed(label, card);
    }
    static const std::map<std::string, std::string> kScopes = {
        {"name", "pn"}, {"places", "pc"}, {"prize", "pi"}};
    auto it = kScopes.find(what);
    if (it == kScopes.end()) return nullptr;
    return items->find_if([&](const Item& item) {
      return item.seed ==
             ItemRecorder::scope(ItemRecorder::scope(item.window->ID, card), it->second.c_str());
    });
  }

  using Rect = testing_headless::ItemRecorder::Rect;
  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  Item made;  // what find() returns that no single item gives
  double t = 1.0;
};

TEST_F(MobilePage, TabsBackNoticeAndFullScreen) {
  for (std::size_t i : {1u, 2u, 3u, 0u}) {
    tap("tab/" + std::to_string(i));
    EXPECT_EQ(app->ui.tab, i);
  }
  app->ui.tab = 3;
  set_notice(*app, "已複製 3 筆");
  tap("notice");
  EXPECT_FALSE(app->notice.text);
  tap("back");
  EXPECT_FALSE(app->ui.settings_page);

  app->ui.settings_page = true;
  tap("fullscreen");
  EXPECT_FALSE(app->ui.settings_page);
  EXPECT_TRUE(app->ui.fullscreen);
}

TEST_F(MobilePage, MuteSilencesAtOnceAndIsSavedLater) {
  app->ui.tab = 3;
  app->data.volume = 0.5f;
  app->data.muted = false;
  app->save.at.reset();
  tap("mute");
  EXPECT_TRUE(app->data.muted);
  EXPECT_EQ(app->audio.shared->master_gain, 0.0f);
  ASSERT_TRUE(app->save.at);
  EXPECT_NEAR(*app->save.at - app->now, 0.8, 0.06);
  tap("mute");
  EXPECT_FALSE(app->data.muted);
  EXPECT_EQ(app->audio.shared->master_gain, 0.5f);
}

TEST_F(MobilePage, DrawsPerPressStaysWithinOneToFifty) {
  app->ui.tab = 1;
  struct Case {
    std::uint32_t start;
    const char* button;
    std::uint32_t want;
  } cases[] = {
      {1, "minus", 1}, {2, "minus", 1}, {50, "plus", 50}, {49, "plus", 50}, {7, "plus", 8}};
  for (const auto& c : cases) {
    list().per_press = c.start;
    app->save.at.reset();
    tap(c.button);
    EXPECT_EQ(list().per_press, c.want) << c.start << c.button;
    EXPECT_EQ(app->save.at.has_value(), c.start != c.want) << c.start << c.button;
  }
}

// The tabs compare the list's settings, not its text, from frame to frame:
// every control that changes the list must still schedule a save and
// refresh what is drawn from, and a frame without a tap neither.
TEST_F(MobilePage, EveryListControlMarksTheChange) {
  struct Case {
    std::size_t tab;
    bool numbers;  // the list draws from its number range at first
    const char* control;
    bool (*changed)(const DrawList&);
  } cases[] = {
      {0, false, "src/numbers", [](const DrawList& l) { return l.use_numbers; }},
      {0, true, "zero_pad", [](const DrawList& l) { return !l.zero_pad; }},
      {0, true, "src/text", [](const DrawList& l) { return !l.use_numbers; }},
      {1, false, "no_repeat", [](const DrawList& l) { return l.no_repeat; }},
      {1, false, "whole_prize", [](const DrawList& l) { return l.whole_prize; }},
      {1, false, "last_first", [](const DrawList& l) { return l.last_first; }},
      {1, false, "plus", [](const DrawList& l) { return l.per_press == 2; }},
      {1, false, "card/1/radio", [](const DrawList& l) { return l.cursor == 1; }},
      {1, false, "card/1/up", [](const DrawList& l) { return l.prizes[0].id == 2; }},
      {1, false, "add_prize", [](const DrawList& l) { return l.prizes.size() == 3; }},
  };
  for (const Case& c : cases) {
    app->ui.tab = c.tab;
    ranks(2);
    set_text("甲\n乙\n丙");
    list().use_numbers = c.numbers;
    list().zero_pad = true;
    list().range_from = 1;
    list().range_to = 10;
    list().per_press = 1;
    list().cursor = 0;
    refresh_pot(*app);
    frame();
    app->save.at.reset();
    frame();
    EXPECT_FALSE(app->save.at) << c.control << ": a frame without a tap";
    tap(c.control);
    EXPECT_TRUE(c.changed(list())) << c.control;
    EXPECT_TRUE(app->save.at) << c.control;
    EXPECT_EQ(app->derived.entries.size(), list().use_numbers ? 10u : 3u) << c.control;
    if (!app->derived.entries.empty()) {
      EXPECT_EQ(app->derived.entries[0].name,
                list().use_numbers ? (list().zero_pad ? "01" : "1") : "甲")
          << c.control;
    }
  }
}

TEST_F(MobilePage, ListButtonsMakeCopyAndDeleteLists) {
  app->ui.tab = 0;
  while (app->data.lists.size() > 1) app->data.lists.pop_back();
  app->data.current = 0;
  list().mode = ListMode::Machine;
  refresh_pot(*app);
  EXPECT_FALSE(enabled("delete_list"));

  tap("new_list");
  ASSERT_EQ(app->data.lists.size(), 2u);
  EXPECT_EQ(app->data.current, 1u);
  EXPECT_EQ(list().mode, ListMode::Machine);
  EXPECT_TRUE(list().use_numbers);
  EXPECT_NE(list().id, app->data.lists[0].id);
  ASSERT_TRUE(app->ui.field_edit);  // the new list's name is asked for
  EXPECT_EQ(app->ui.field_edit->key, (MobileFieldKey{list().id, MobileField::ListName, 0}));
  tap("edit/cancel");
  EXPECT_TRUE(app->save.at);
  EXPECT_TRUE(enabled("delete_list"));

  list().mode = ListMode::Wheel;
  tap("new_list");
  tap("edit/cancel");
  EXPECT_EQ(list().mode, ListMode::Wheel);
  EXPECT_FALSE(list().use_numbers);
  EXPECT_EQ(list().range_from, 1u);
  EXPECT_EQ(list().range_to, 100u);

  list().text = "甲\n乙";
  tap("copy_list");
  ASSERT_EQ(app->data.lists.size(), 4u);
  EXPECT_EQ(list().name, "新名單 複本");
  EXPECT_EQ(list().text, "甲\n乙");

  // Deleting asks first, in the page's own box.
  tap("delete_list");
  EXPECT_EQ(app->data.lists.size(), 4u);
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::DeleteList);
  EXPECT_EQ(app->pending_confirm->message, "刪除名單「新名單 複本」？（紀錄會留著）");
}

TEST_F(MobilePage, ImportOpensTheImportDialogOrSaysWhyNot) {
  app->ui.tab = 0;
  fake->dialog_answer = std::string(KV_TEST_DATA) + "/import_header.csv";
  tap("import");
  EXPECT_EQ(fake->calls["open_file_dialog"], 1);
  finish_import_read(*app);
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "import_header.csv");
  app->importing.dialog.reset();

  fake->failing.insert("open_file_dialog");
  tap("import");
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_EQ(app->notice.text, "找不到檔案對話框；可以把檔案直接拖進視窗，或複製後按「貼上名單」");
}

TEST_F(MobilePage, PreviewShowsTwoHundredRowsAndSummarisesTheRest) {
  app->ui.tab = 0;
  // A screen tall enough for every row, so that all are drawn in view.
  ImGui::GetIO().DisplaySize.y = 8000;
  std::string text = "王小明*3\n";
  for (int i = 2; i <= 250; ++i) text += "參加者" + std::to_string(i) + "\n";
  set_text(text);
  frame();
  EXPECT_TRUE(items->shown_text("1　王小明　×3"));
  EXPECT_TRUE(items->shown_text("200　參加者200"));
  EXPECT_FALSE(items->shown_text("201　參加者201"));
  EXPECT_TRUE(items->shown_text("…還有 50 筆"));
  EXPECT_TRUE(items->shown_text("共 250 筆，籤筒裡 250 筆"));

  set_text("");
  frame();
  EXPECT_TRUE(items->shown_text("名單是空的，點這裡輸入"));
  tap("preview");
  ASSERT_TRUE(app->ui.field_edit);
  EXPECT_EQ(app->ui.field_edit->key, (MobileFieldKey{list().id, MobileField::Text, 0}));
}

TEST_F(MobilePage, EditBoxStoresAValidValueAndRefusesABadOne) {
  app->ui.tab = 0;
  set_text("甲");
  tap("edit_text");
  ASSERT_TRUE(app->ui.field_edit);
  EXPECT_EQ(app->ui.field_edit->buffer, "甲");
  app->save.at.reset();
  tap("edit/cancel");
  EXPECT_FALSE(app->ui.field_edit);

  list().use_numbers = true;
  list().range_from = 1;
  list().range_to = 10;
  refresh_pot(*app);
  tap("to");
  ASSERT_TRUE(app->ui.field_edit);
  EXPECT_EQ(app->ui.field_edit->buffer, "10");
  tap("edit/ok");  // unchanged: closes and saves nothing
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_FALSE(app->save.at);
}

// ---- the edit box ----
TEST_F(MobilePage, EditBoxOpensInViewWithTheKeyboardWhereverTheTabWasScrolled) {
  app->ui.tab = 1;
  ranks(12);
  tap("card/10/name");
  ASSERT_TRUE(app->ui.field_edit);
  EXPECT_EQ(app->ui.field_edit->key, (MobileFieldKey{list().id, MobileField::RankName, 11}));
  frame();
  const Item* box = find("edit/box");
  ASSERT_NE(box, nullptr);
  EXPECT_GE(box->rect[1], 0);
  EXPECT_LE(box->rect[3], 720);
  EXPECT_GE(box->rect[0], 0);
  EXPECT_LE(box->rect[2], 400);
  EXPECT_NEAR((box->rect[1] + box->rect[3]) / 2, 360, 2);
  EXPECT_NEAR((box->rect[0] + box->rect[2]) / 2, 200, 2);

  type("特獎");  // no tap on the field first
  EXPECT_EQ(app->ui.field_edit->buffer, "特獎");
  app->save.at.reset();
  tap("edit/ok");
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_EQ(list().prizes[10].name, "特獎");
  EXPECT_TRUE(app->save.at);

  tap("card/10/prize");  // Enter confirms a one-line field
  type("機車");
  press_enter();
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_EQ(list().prizes[10].prize, "機車");
}

TEST_F(MobilePage, EditBoxBlocksThePageUntilConfirmedOrCancelled) {
  app->ui.tab = 0;
  set_text("甲");
  tap("edit_text");
  ASSERT_TRUE(app->ui.field_edit);
  tap("shuffle");  // under the dimmed backdrop: nothing happens
  EXPECT_TRUE(app->ui.field_edit);
  EXPECT_EQ(app->ui.tab, 0u);
  tap("tab/1");
  EXPECT_EQ(app->ui.tab, 0u);
  tap("edit/cancel");
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_EQ(list().text, "甲");
  tap("tab/1");
  EXPECT_EQ(app->ui.tab, 1u);
}

// ImGui keeps a field's cursor and undo history for its ID, and every field
// is edited in the same box: each must still open fresh, its value selected.
TEST_F(MobilePage, EachEditOpensFreshWithItsValueSelected) {
  app->ui.tab = 0;
  list().use_numbers = true;
  list().range_from = 1;
  list().range_to = 100;
  refresh_pot(*app);
  tap("from");
  ASSERT_TRUE(app->ui.field_edit);
  tap("edit/cancel");
  tap("to");
  ASSERT_TRUE(app->ui.field_edit);
  type("5");
  EXPECT_EQ(app->ui.field_edit->buffer, "5");
  tap("edit/ok");
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_EQ(list().range_to, 5u);

  tap("to");  // the same field again
  type("80");
  tap("edit/ok");
  EXPECT_EQ(list().range_to, 80u);
}

TEST_F(MobilePage, TheFieldKeepsTheKeyboardAfterATapOnThePageOrARefusal) {
  app->ui.tab = 0;
  list().use_numbers = true;
  list().range_to = 100;
  refresh_pot(*app);
  tap("to");
  ASSERT_TRUE(app->ui.field_edit);
  type("4");
  tap("tab/1");  // on the dimmed page
  type("2");
  EXPECT_EQ(app->ui.field_edit->buffer, "42");

  app->ui.tab = 1;
  frame();
  tap("count");
  ASSERT_TRUE(app->ui.field_edit);
  type("99");
  tap("edit/ok");  // more than 50: refused, the box stays
  ASSERT_TRUE(app->ui.field_edit);
  const std::string why = "請輸入 1 到 50 的數字";
  EXPECT_EQ(app->notice.text, why);
  // Shown in the box, over the dim that covers the page's notice.
  const ImGuiWindow* box = ImGui::FindWindowByName("##field_edit");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(items->find_in(items->drawn_glyphs(box->DrawList), why).has_value());
  frame();    // the field takes the keyboard back
  type("0");  // typing goes on where it was
  EXPECT_EQ(app->ui.field_edit->buffer, "990");
}

TEST_F(MobilePage, EditBoxClosesOnTheBackKeyAnotherTabOrLeavingThePage) {
  app->ui.tab = 0;
  tap("rename");
  ASSERT_TRUE(app->ui.field_edit);
  back_key();  // cancels the edit, not the page
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_TRUE(app->ui.settings_page);
  tap("tab/1");  // the box no longer blocks the page
  EXPECT_EQ(app->ui.tab, 1u);

  ranks(2);
  tap("card/1/prize");
  ASSERT_TRUE(app->ui.field_edit);
  app->ui.tab = 0;
  frame();
  EXPECT_FALSE(app->ui.field_edit);
  tap("tab/1");
  EXPECT_EQ(app->ui.tab, 1u);

  tap("card/1/prize");
  ASSERT_TRUE(app->ui.field_edit);
  app->ui.settings_page = false;
  frame();
  EXPECT_FALSE(app->ui.field_edit);
  app->ui.settings_page = true;
  frame();
  EXPECT_EQ(find("edit/box"), nullptr);
  tap("tab/0");
  EXPECT_EQ(app->ui.tab, 0u);
}

TEST_F(MobilePage, EditIsDroppedWhenItsRankOrListIsGone) {
  app->ui.tab = 1;
  ranks(3);
  tap("card/2/places");
  ASSERT_TRUE(app->ui.field_edit);
  list().prizes.pop_back();
  frame();
  EXPECT_FALSE(app->ui.field_edit);

  tap("card/1/name");
  ASSERT_TRUE(app->ui.field_edit);
  ASSERT_GE(app->data.lists.size(), 2u);
  app->data.current = app->data.current == 0 ? 1 : 0;
  refresh_pot(*app);
  frame();
  EXPECT_FALSE(app->ui.field_edit);
  tap("tab/0");  // nothing left blocking the page
  EXPECT_EQ(app->ui.tab, 0u);
}

TEST_F(MobilePage, TypingStopsAtEachFieldsCharacterLimit) {
  const std::string ten = "一二三四五六七八九十";
  struct Case {
    std::size_t tab;
    const char* button;
    std::size_t limit;
  } cases[] = {{0, "rename", 30}, {1, "card/0/name", 20}, {1, "card/0/prize", 40}};
  ranks(1);
  list().name = "";
  for (const auto& c : cases) {
    app->ui.tab = c.tab;
    tap(c.button);
    ASSERT_TRUE(app->ui.field_edit) << c.button;
    app->ui.field_edit->buffer.clear();
    frame();
    for (int i = 0; i < 5; ++i) type(ten);  // 50 characters, one typing burst at a time
    EXPECT_EQ(char_count(app->ui.field_edit->buffer), c.limit) << c.button;
    tap("edit/ok");
    EXPECT_FALSE(app->ui.field_edit) << c.button;
  }
  EXPECT_EQ(char_count(list().name), 30u);
  EXPECT_EQ(char_count(list().prizes[0].name), 20u);
  EXPECT_EQ(char_count(list().prizes[0].prize), 40u);
}

TEST_F(MobilePage, ALongCopiedNameCanBeConfirmedUnchanged) {
  app->ui.tab = 0;
  list().name = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  tap("copy_list");
  const std::string copied = list().name;
  ASSERT_EQ(char_count(copied), 33u);
  app->notice.text.reset();
  tap("rename");
  tap("edit/ok");
  EXPECT_FALSE(app->ui.field_edit);
  EXPECT_FALSE(app->notice.text);
  EXPECT_EQ(list().name, copied);
}

// ---- small things of the page's look ----
TEST_F(MobilePage, ALongNoticeWrapsWithinThePage) {
  app->ui.tab = 3;
  std::string text;
  for (int i = 0; i < 6; ++i) text += "名單已經存好了，可以開始抽獎";
  set_notice(*app, text);
  frame();
  const Item* notice = find("notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_LE(notice->rect[2], 400);
  const Glyphs g = glyphs_in(notice->rect);
  EXPECT_EQ(g.quads, static_cast<int>(char_count(text)));  // every character painted
  EXPECT_LE(g.box[2], notice->rect[2]);
}

TEST_F(MobilePage, RecordButtonLabelsAreCentred) {
  app->ui.tab = 2;
  DrawRecord r;
  r.list_id = list().id;
  r.winner = "甲";
  r.time = "2024-01-01 10:00:00";
  r.in_round = true;
  app->data.records = {r};
  frame();
  const ImGuiWindow* rows = testing_headless::ItemRecorder::child_window("##records");
  ASSERT_NE(rows, nullptr);
  for (const char* name : {"放回", "作廢"}) {
    const testing_headless::ItemRecorder::Item* button =
        items->find_under(name, testing_headless::ItemRecorder::scope(rows->ID, 0));
    ASSERT_NE(button, nullptr) << name;
    const std::array<float, 4>* b = &button->rect;
    const Glyphs g = glyphs_in(*b);
    ASSERT_EQ(g.quads, 2) << name;
    EXPECT_NEAR(g.box[1] - (*b)[1], (*b)[3] - g.box[3], 2.0f) << name;
  }
}

TEST_F(MobilePage, RankCardButtonsStayInsideTheCardWhenNarrow) {
  // The test font is narrower than the program's: 260 points here crowds a
  // card as 300 do on a phone.
  for (float w : {400.0f, 260.0f}) {
    ImGui::GetIO().DisplaySize = ImVec2(w, 720);
    app->ui.tab = 1;
    ranks(1);
    list().prizes[0].places = 9999;
    frame();
    const Item* card = find("card/0");
    ASSERT_NE(card, nullptr);
    const float inner_right = card->rect[2] - 8;  // the card's margin
    for (const char* part : {"card/0/del", "card/0/up", "card/0/places", "card/0/prize"}) {
      const Item* item = find(part);
      ASSERT_NE(item, nullptr) << part;
      EXPECT_LE(item->rect[2], inner_right + 0.5f) << part << " at " << w;
    }
    const auto& places = find("card/0/places")->rect;
    const auto& up = find("card/0/up")->rect;
    EXPECT_TRUE(up[0] >= places[2] || up[1] >= places[3]) << "the buttons overlap at " << w;
  }
}

TEST_F(MobilePage, RangeWarningFromFiftyThousandApart) {
  app->ui.tab = 0;
  list().use_numbers = true;
  struct Case {
    std::uint32_t from, to;
    bool warned;
  } cases[] = {{1, 50001, true}, {1, 50000, false}, {50001, 1, true}, {5, 5, false}};
  for (const auto& c : cases) {
    list().range_from = c.from;
    list().range_to = c.to;
    frame();
    EXPECT_EQ(items->shown_text("一次最多 50000 個號碼，超過的不算"), c.warned)
        << c.from << "-" << c.to;
  }
}

TEST_F(MobilePage, RanksMoveAndAreRemovedAtOnceOnlyWithoutWinners) {
  app->ui.tab = 1;
  set_text("甲\n乙\n丙");
  list().prizes = {Prize{"頭獎", "", 1, 1}, Prize{"", "", 2, 2}, Prize{"三獎", "", 3, 1}};
  list().cursor = 1;
  app->data.records.clear();
  frame();
  EXPECT_FALSE(find("card/0/up")->enabled);
  tap("card/1/up");
  EXPECT_EQ(list().prizes[0].id, 2u);
  EXPECT_EQ(list().cursor, 0u);  // the radio stays on the moved rank

  tap("card/2/del");
  ASSERT_EQ(list().prizes.size(), 2u);
  EXPECT_FALSE(app->pending_confirm);

  DrawRecord r;
  r.list_id = list().id;
  r.prize_id = 2;
  r.winner = "甲";
  r.time = "2024-01-01 10:00:00";
  app->data.records.push_back(r);
  tap("card/0/del");
  EXPECT_EQ(list().prizes.size(), 2u);
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::RemovePrize);
  EXPECT_EQ(app->pending_confirm->value, 2u);
}

TEST_F(MobilePage, FirstThreeOnlyWithoutRanksAndRestartAlwaysAsks) {
  app->ui.tab = 1;
  list().prizes.clear();
  list().last_first = true;
  tap("first_three");
  ASSERT_EQ(list().prizes.size(), 3u);
  EXPECT_EQ(list().cursor, 2u);
  EXPECT_TRUE(app->save.at);
  frame();
  EXPECT_EQ(find("first_three"), nullptr);
  EXPECT_TRUE(items->shown_text("共 6 個名額"));
  tap("restart");
  ASSERT_TRUE(app->pending_confirm);
  EXPECT_EQ(app->pending_confirm->action, ConfirmAction::RestartRound);
}

TEST_F(MobilePage, ListsCannotChangeWhileADrawRuns) {
  app->phase = Waiting{1e9};
  for (std::size_t tab : {0u, 1u}) {
    app->ui.tab = tab;
    const char* probe = tab == 0 ? "new_list" : "plus";
    EXPECT_FALSE(enabled(probe)) << tab;
    DrawList before = clone_draw_list(list());
    tap(probe);
    EXPECT_TRUE(draw_lists_equal(before, list())) << tab;
  }
  for (std::size_t tab : {3u, 4u, 9u}) {
    app->ui.tab = tab;
    EXPECT_TRUE(enabled("mute")) << tab;
  }
}

}  // namespace
}  // namespace kv
