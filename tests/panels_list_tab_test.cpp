// The list tab and its number-range group driven like a user would: frames of
// an App without a renderer, clicks and typing where the tab drew its
// controls, and the lists, the pot, the pending save and the questions asked
// checked afterwards.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <misc/cpp/imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_headless.h"
#include "core/app.h"
#include "core/import.h"
#include "core/launch.h"
#include "item_recorder.h"
#include "model/pot.h"
#include "model/text_util.h"
#include "panels/list_tab.h"
#include "panels/number_range.h"
#include "panels/tabs.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {
namespace {

// Mapped to ImGuiKey_Enter in SetUp and pressed through io.KeysDown by press_enter.
constexpr int kEnterKey = 13;

// ---- texts ----
TEST(ListTabTexts, CountLine) {
  const std::vector<Entry> plain = {{"甲", 1}, {"乙", 1}, {"丙", 1}};
  // Only 乙 has a weight above 1, so the count line names one weighted entry.
  const std::vector<Entry> one_tripled = {{"甲", 1}, {"乙", 3}, {"丙", 1}};
  const std::vector<Entry> two_weighted = {{"甲", 2}, {"乙", 3}, {"丙", 1}};
  struct Case {
    const std::vector<Entry>* entries;
    std::size_t pot;
    const char* want;
  } cases[] = {
      {&plain, 2, "共 3 筆，籤筒裡 2 筆"},
      {&one_tripled, 2, "共 3 筆，籤筒裡 2 筆（1 筆有加倍）"},
      {&two_weighted, 0, "共 3 筆，籤筒裡 0 筆（2 筆有加倍）"},
  };
  // The pot size is passed in rather than derived, so 2 and 0 show up as given.
  for (const auto& c : cases) EXPECT_EQ(list_count_text(*c.entries, c.pot), c.want);
  // With no weighted entries there is no parenthesis at all.
  EXPECT_EQ(list_count_text({}, 0), "共 0 筆，籤筒裡 0 筆");
}

TEST(NumberRangeTexts, WarningFromFiftyThousandApartInEitherOrder) {
  struct Case {
    std::uint32_t from, to;
    bool wide;
  } cases[] = {
      {1, 50000, false}, {1, 50001, true},       {50001, 1, true},
      {0, 0, false},     {0, 9999999, true},     {9999999, 9949999, true},
      {7, 7, false},     {4294967295u, 0, true}, {49999, 0, false},
  };
  // The warning starts where the bounds span 50001 numbers, in either order: 1..50000 is quiet and
  // 1..50001 warns. The case 4294967295..0 spans 2^32 numbers, more than 32 bits hold.
  for (const auto& c : cases)
    EXPECT_EQ(number_range_too_wide(c.from, c.to), c.wide) << c.from << ".." << c.to;
  EXPECT_EQ(number_range_warning(), "一次最多 50000 個號碼，超過的不算");
}

TEST(ListTabTexts, ImportFiltersListFilesFirst) {
  const auto filters = list_import_filters();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "名單");
  EXPECT_EQ(filters[0].extensions,
            (std::vector<std::string>{"xlsx", "xls", "xlsm", "xlsb", "ods", "csv", "txt", "tsv"}));
  EXPECT_EQ(filters[1].name, "全部檔案");
  EXPECT_EQ(filters[1].extensions, (std::vector<std::string>{"*"}));
}

// ---- the list editor at rest ----
// What the editor draws while nobody edits it must be what ImGui's own editor
// draws: the same vertices, the same item, the same scrolling, at the top, in
// the middle and at the end of a long text.
TEST(ListEditorAtRest, DrawsWhatImGuisEditorDraws) {
  testing_headless::create_headless_context(ImVec2(500, 700));
  std::string long_text;
  // 3000 lines, each with a weight suffix from *0 to *8.
  for (int i = 0; i < 3000; ++i)
    long_text += "第" + std::to_string(i) + "行*" + std::to_string(i % 9) + "\n";
  struct Case {
    std::string text;
    float scroll;
  };
  // The cases are empty text, a short text, a lone carriage return, and the long text scrolled to
  // the top, the middle, the end, past the end, and with no final newline.
  const Case cases[] = {{"", 0},
                        {"甲\n乙*3", 0},
                        {"甲\r", 0},
                        {long_text, 0},
                        {long_text, 13 * 1000.0f + 7},
                        {long_text, 13 * 2100.0f},
                        {long_text + "末", 1e9f},  // clamped to the end
                        {long_text.substr(0, long_text.size() - 1), 13 * 64.0f * 3}};
  // Room for 22 rows of 13 pixels plus 2·3, which is 292 pixels high.
  const ImVec2 size(300, 13 * 22 + 2 * 3);

  struct Drawn {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    ImVec2 item_min, item_max, cursor_after;
    float scroll_max = 0;
  };
  auto frame = [&](bool at_rest, const std::string& text, const LineStarts& lines, float scroll) {
    Drawn d;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(480, 680));
    ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // Both editors get the same scroll before drawing. The child window is found by a name
    // containing "##t".
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string(w->Name).find("##t") != std::string::npos) w->Scroll.y = scroll;
    std::string edited = text;
    if (at_rest) {
      EXPECT_TRUE(show_list_text_at_rest("##t", edited, lines, size));
    } else {
      ImGui::InputTextMultiline("##t", &edited, size);
    }
    d.item_min = ImGui::GetItemRectMin();
    d.item_max = ImGui::GetItemRectMax();
    d.cursor_after = ImGui::GetCursorScreenPos();
    ImGui::End();
    ImGui::Render();
    // Only the child's draw list is compared; the surrounding window's list is skipped.
    for (ImDrawList* list :
         std::span(ImGui::GetDrawData()->CmdLists, ImGui::GetDrawData()->CmdListsCount)) {
      if (std::string(list->_OwnerName).find("##t") == std::string::npos) continue;
      d.vertices.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
      d.indices.assign(list->IdxBuffer.begin(), list->IdxBuffer.end());
    }
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string(w->Name).find("##t") != std::string::npos) d.scroll_max = w->ScrollMax.y;
    return d;
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " bytes, scroll " << c.scroll);
    const LineStarts lines(c.text);
    // This frame is thrown away so the child window exists and settles before the two frames that
    // are compared.
    frame(false, c.text, lines, c.scroll);  // the child window settles
    const Drawn real = frame(false, c.text, lines, c.scroll);
    const Drawn rest = frame(true, c.text, lines, c.scroll);
    EXPECT_EQ(rest.scroll_max, real.scroll_max);
    EXPECT_EQ(rest.item_min.x, real.item_min.x);
    EXPECT_EQ(rest.item_min.y, real.item_min.y);
    EXPECT_EQ(rest.item_max.x, real.item_max.x);
    EXPECT_EQ(rest.item_max.y, real.item_max.y);
    EXPECT_EQ(rest.cursor_after.y, real.cursor_after.y);
    ASSERT_EQ(rest.vertices.size(), real.vertices.size());
    if (c.text.size() > 100) {
      // More than 88 vertices means at least 22 glyph quads were drawn, so equal vertex lists are
      // not equal only because both are empty.
      EXPECT_GT(real.vertices.size(), 22u * 4);  // a screenful of text
    }
    for (std::size_t i = 0; i < real.vertices.size(); ++i) {
      ASSERT_EQ(rest.vertices[i].pos.x, real.vertices[i].pos.x) << i;
      ASSERT_EQ(rest.vertices[i].pos.y, real.vertices[i].pos.y) << i;
      ASSERT_EQ(rest.vertices[i].uv.x, real.vertices[i].uv.x) << i;
      ASSERT_EQ(rest.vertices[i].uv.y, real.vertices[i].uv.y) << i;
      ASSERT_EQ(rest.vertices[i].col, real.vertices[i].col) << i;
    }
    EXPECT_EQ(rest.indices, real.indices);
  }
  // Starts noted for another text are refused, and nothing is drawn.
  ImGui::NewFrame();
  ImGui::Begin("editor");
  // Line starts built from another text make the call return false, and nothing is drawn.
  EXPECT_FALSE(show_list_text_at_rest("##t", "甲\n乙", LineStarts("甲"), size));
  ImGui::End();
  ImGui::Render();
  ImGui::DestroyContext();
}

// ---- the tab, frame by frame ----
class ListTab : public testing_headless::HeadlessAppTest {
 protected:
  ListTab() : HeadlessAppTest({.folder = "kv-list-tab-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    // With no answer, the fake file dialog acts as cancelled, which ImportRowOpensTheImportDialog
    // relies on.
    fake->dialog_answer = std::nullopt;
    ImGuiIO& io = ImGui::GetIO();
    // No ini file is written or read, so saved window settings cannot leak between tests.
    io.IniFilename = nullptr;
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    create_app_from("Korvane-Ruvella資料.dat");
    app->data.current = 0;
    // Brings app->derived in line with the current list before the first frame.
    refresh_pot(*app);
    items.emplace();
  }
  void TearDown() override {
    // The recorder goes first, the reverse of SetUp's order.
    items.reset();
    HeadlessAppTest::TearDown();
  }

  // One frame of the side-panel body in a plain window, the clock moved on.
  void frame() {
    // Each frame moves the clock by 0.05 s, and app->now follows so that save deadlines are
    // measured against it.
    t += 0.05;
    app->now = t;
    // Cleared so that every query sees only the frame just drawn.
    items->clear();
    testing_headless::frame_in_window("side", ImVec2(360, 800), ImGuiWindowFlags_NoSavedSettings,
                                      [&] { tab_contents_ui(*app); });
  }

  // A control by its label or ID, or a line of text by its name ("count_line",
  // "hint_line", "range_warning"), in the last frame.
  std::optional<std::string> text_line(const std::string& key) const {
    // The named lines map to the exact texts the tab draws. Any other key returns nullopt, so
    // shown() looks for an item with that label instead.
    if (key == "count_line")
      return list_count_text(app->derived.entries.size(), app->derived.pot.size(),
                             app->derived.weighted_entries);
    if (key == "hint_line") return "一行一個。行尾加 *3 就是三倍機會，例如：素燥飯*3";
    if (key == "range_warning") return number_range_warning();
    return std::nullopt;
  }
  bool shown(const std::string& key) const {
    if (const std::optional<std::string> text = text_line(key)) return items->shown_text(*text);
    return items->item_labelled(key) != nullptr;
  }
  bool enabled(const std::string& key) const {
    const testing_headless::ItemRecorder::Item* item = items->item_labelled(key);
    return item != nullptr && item->enabled;
  }

  void click(const std::string& key, bool ctrl = false) {
    // A frame is drawn first so the control's rectangle is known before the click.
    frame();
    ASSERT_TRUE(shown(key)) << key << " is not on screen";
    testing_headless::click_frames(
        testing_headless::centre_of(items->item_labelled(key)->rect), [&] { frame(); }, ctrl);
    // The mouse moves off screen so later frames neither hover nor click the control.
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
  }

  void type(const std::string& utf8) {
    // The queued characters reach whichever field has focus during the next frame.
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
  }

  void press_enter() {
    ImGuiIO& io = ImGui::GetIO();
    // Held down for one frame and released in the next, so the widget sees a full press.
    io.KeysDown[kEnterKey] = true;
    frame();
    io.KeysDown[kEnterKey] = false;
    frame();
  }

  // Opens the rename editor on `start` and waits until it has the focus.
  void open_rename(const std::string& start) {
    app->ui.rename_buffer = start;
    // The first frame opens the editor and the second lets it take focus.
    frame();
    frame();
    ASSERT_TRUE(shown("##rename"));
  }

  void expect_save_scheduled() {
    // Scheduled by an edit of the last few frames.
    ASSERT_TRUE(app->save.at);
    // If the delay is 0.8 s, the edit must have come at most four 0.05 s frames before now:
    // anything 0.25 s old or older fails.
    EXPECT_LE(*app->save.at, app->now + 0.8 + 1e-9);
    EXPECT_GT(*app->save.at, app->now + 0.8 - 0.25);
  }

  DrawList& list() { return *current_list(app->data); }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  double t = 1.0;
};

TEST_F(ListTab, NewListIsAnEmptyWheelListWithTheRenameEditorOpen) {
  app->data.records.push_back(DrawRecord{});
  // A record still pointing at list 900 pushes the new id past it, to 901.
  app->data.records.back().list_id = 900;  // a deleted list's records
  const std::size_t count = app->data.lists.size();
  list().mode = ListMode::Wheel;
  // Cleared so that expect_save_scheduled proves it was the click that scheduled the save.
  app->save.at.reset();
  click("新名單");
  ASSERT_EQ(app->data.lists.size(), count + 1);
  EXPECT_EQ(app->data.current, count);
  DrawList want;
  want.id = 901;
  want.name = "新名單";
  // A default DrawList with only the id and name set, so the Wheel mode of the current list is not
  // carried over.
  EXPECT_TRUE(draw_lists_equal(list(), want));
  EXPECT_TRUE(app->derived.entries.empty()) << "the pot was rebuilt for the new list";
  expect_save_scheduled();
  frame();
  EXPECT_TRUE(shown("##rename"));
  // The list buttons are replaced by the rename editor while it is open.
  EXPECT_FALSE(shown("新名單")) << "the list buttons give way to the editor";
}

TEST_F(ListTab, NewListWhileOnABallMachineListIsANumberList) {
  list().mode = ListMode::Machine;
  const std::uint32_t id = next_list_id(app->data);
  click("新名單");
  // In Machine mode the new list is exactly what new_number_list builds, including its three
  // prizes.
  EXPECT_TRUE(draw_lists_equal(list(), new_number_list(id, "新名單")));
  EXPECT_EQ(list().prizes.size(), 3u);
  EXPECT_EQ(app->derived.entries.size(), app->derived.pot.size());
  EXPECT_FALSE(app->derived.entries.empty());
}

TEST_F(ListTab, CopyKeepsEverythingButIdAndName) {
  list().text = "甲\n乙*3";
  list().per_press = 4;
  const DrawList original = list();
  const std::size_t count = app->data.lists.size();
  const std::uint32_t id = next_list_id(app->data);
  app->save.at.reset();
  click("複製");
  ASSERT_EQ(app->data.lists.size(), count + 1);
  EXPECT_EQ(app->data.current, count);
  DrawList want = original;
  want.id = id;
  want.name = original.name + " 複本";
  // Only the id and the name change: the name gets a suffix and the id is the next free one.
  EXPECT_TRUE(draw_lists_equal(list(), want));
  EXPECT_TRUE(draw_lists_equal(app->data.lists[0], original)) << "the original stays";
  // "甲\n乙*3" gives two entries; the weight suffix does not make a third.
  EXPECT_EQ(app->derived.entries.size(), 2u);
  expect_save_scheduled();
  // Unlike a new list, a copy does not open the rename editor.
  EXPECT_FALSE(app->ui.rename_buffer);
}

TEST_F(ListTab, RenameTrimsAndIgnoresBlankNames) {
  struct Case {
    const char* typed;
    const char* want;
  } cases[] = {
      {"  新的 　", "新的"},  // ideographic space trimmed too
      {" \t　 ", nullptr},    // blank: the name stays
      {"尾牙抽獎", "尾牙抽獎"},
  };
  for (const auto& c : cases) {
    const std::string before = list().name;
    app->save.at.reset();
    open_rename("");
    type(c.typed);
    press_enter();
    EXPECT_FALSE(shown("##rename")) << "the editor closes either way: " << c.typed;
    EXPECT_FALSE(app->ui.rename_buffer);
    if (c.want != nullptr) {
      EXPECT_EQ(list().name, c.want);
      expect_save_scheduled();
    } else {
      // A blank name leaves the old name in place and schedules no save.
      EXPECT_EQ(list().name, before);
      EXPECT_FALSE(app->save.at);
    }
  }
}

TEST_F(ListTab, RenameButtonStartsFromTheNameAndConfirmApplies) {
  list().name = "午餐";
  app->save.at.reset();
  click("改名");
  EXPECT_EQ(app->ui.rename_buffer, "午餐");
  // Filling the buffer with the current name is not an edit of the data.
  EXPECT_FALSE(app->save.at) << "opening the editor changes nothing";
  frame();
  frame();
  // The editor takes the focus with the old name selected, so typing replaces it.
  type("會");
  EXPECT_EQ(app->ui.rename_buffer, "會");
  type("議");
  click("確定");
  EXPECT_EQ(list().name, "會議");
  EXPECT_FALSE(shown("##rename"));
}

TEST_F(ListTab, RenameAcceptsAtMostThirtyCharacters) {
  open_rename("");
  type(std::string(25, 'a'));
  // The limit is 30 characters, not bytes: 25 ASCII characters plus 5 CJK ones fill it, although
  // they take 40 bytes.
  type("一二三四五六七八");  // typed one by one: the last three do not fit
  EXPECT_EQ(app->ui.rename_buffer, std::string(25, 'a') + "一二三四五");
  press_enter();
  EXPECT_EQ(list().name, std::string(25, 'a') + "一二三四五");
}

TEST_F(ListTab, RenameOfALongerStoredNameStartsFromWhatCouldBeTyped) {
  // A name from a hand-edited file, far past what the editor takes.
  const std::string stored = "店慶" + std::string(200'000, 'x');
  list().name = stored;
  click("改名");
  // The buffer gets the first 30 characters, 2 CJK plus 28 ASCII, while the stored name stays
  // whole.
  EXPECT_EQ(app->ui.rename_buffer, "店慶" + std::string(28, 'x'));
  EXPECT_EQ(list().name, stored) << "the name stays whole until the rename is applied";
}

// ImGui keeps a field's cursor and undo history for its ID: a second rename
// must not start where the first one left off.
TEST_F(ListTab, EachRenameOpensWithTheWholeNameSelected) {
  list().name = "午餐";
  // Each round must replace the whole name, which shows that the field's state from the last round
  // is gone.
  for (const char* typed : {"會議", "尾牙", "春酒"}) {
    click("改名");
    frame();
    frame();
    type(typed);
    press_enter();
    EXPECT_EQ(list().name, typed);
  }
}

TEST_F(ListTab, ALongNameLeftAsItWasShownStaysWhole) {
  const std::string stored = "店慶" + std::string(40, 'x');
  // 42 characters, more than the 30 the editor shows.
  list().name = stored;
  click("改名");
  frame();
  frame();
  // Confirming without typing keeps the stored name whole rather than its cut-down copy.
  press_enter();  // nothing typed
  EXPECT_FALSE(app->ui.rename_buffer);
  EXPECT_EQ(list().name, stored);

  click("改名");
  frame();
  frame();
  // A click on empty space closes the editor in the same way, without applying the cut-down copy.
  testing_headless::click_frames(ImVec2(200, 780), [&] { frame(); });  // away, on nothing
  ImGui::GetIO().MousePos = ImVec2(-1, -1);
  frame();
  EXPECT_FALSE(app->ui.rename_buffer);
  EXPECT_EQ(list().name, stored);

  click("改名");  // typed: the typed name it is
  frame();
  frame();
  type("短");
  press_enter();
  EXPECT_EQ(list().name, "短");
}

TEST_F(ListTab, DeleteIsOnlyForTwoOrMoreListsAndAsksFirst) {
  while (app->data.lists.size() > 1) app->data.lists.pop_back();
  app->data.current = 0;
  frame();
  EXPECT_FALSE(enabled("刪除"));
  click("刪除");
  EXPECT_TRUE(fake->message_boxes.empty());
  EXPECT_EQ(app->data.lists.size(), 1u);

  // Copying makes a second list, which enables delete.
  click("複製");
  frame();
  EXPECT_TRUE(enabled("刪除"));
  const std::string name = list().name;
  fake->confirm_answer = false;
  click("刪除");
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_NE(fake->message_boxes[0].find("刪除名單「" + name + "」？（紀錄會留著）"),
            std::string::npos);
  EXPECT_EQ(app->data.lists.size(), 2u) << "a no keeps the list";

  fake->confirm_answer = true;
  click("刪除");
  EXPECT_EQ(app->data.lists.size(), 1u);
  // After deleting the copy, the remaining list becomes current.
  EXPECT_EQ(app->data.current, 0u);
}

TEST_F(ListTab, TypingIntoTheEditorRebuildsThePotAndSchedulesTheSave) {
  list().use_numbers = false;
  list().text = "";
  refresh_pot(*app);
  app->save.at.reset();
  click("##list_text");
  type("甲");
  EXPECT_EQ(list().text, "甲");
  EXPECT_EQ(app->derived.entries.size(), 1u);
  expect_save_scheduled();
  ImGuiIO& io = ImGui::GetIO();
  // In the multi-line editor Enter adds a new line instead of confirming, so the key is pressed by
  // hand and the next type() writes on line two.
  io.KeysDown[kEnterKey] = true;  // a new line in the multi-line editor
  frame();
  io.KeysDown[kEnterKey] = false;
  type("乙*3");
  EXPECT_EQ(list().text, "甲\n乙*3");
  EXPECT_EQ(app->derived.entries.size(), 2u);
  EXPECT_EQ(app->derived.entries[1].weight, 3u);
}

// The hint must be drawn over the editor's ground, not under it: the editor
// is a child window, drawn after the window around it.
TEST_F(ListTab, AnEmptyListShowsItsHintInsideTheEditor) {
  const std::string hint = "在這裡輸入選項，一行一個";
  list().use_numbers = false;
  list().text = "";
  refresh_pot(*app);
  auto hint_in_editor = [&] {
    // The hint has to be found in the child window's own draw list, not in the list of the
    // surrounding window.
    const ImGuiWindow* editor = testing_headless::ItemRecorder::child_window("##list_text");
    return editor != nullptr &&
           items->find_in(items->drawn_glyphs(editor->DrawList), hint).has_value();
  };
  frame();
  EXPECT_TRUE(hint_in_editor()) << "at rest";
  click("##list_text");
  EXPECT_FALSE(items->shown_text(hint)) << "being edited";
  type("甲");
  // Leaving the field lets the at-rest drawing path run again.
  ImGui::ClearActiveID();
  frame();
  EXPECT_FALSE(items->shown_text(hint)) << "with text";
  list().text = "";
  refresh_pot(*app);
  frame();
  // Two frames so that the emptied text is drawn at rest again.
  frame();
  EXPECT_TRUE(hint_in_editor()) << "empty again";
}

// At rest the editor only shows the text; a click still lands where it was
// made, so typing goes into the line under the pointer.
TEST_F(ListTab, ClickIntoALongListTypesOnTheLineClicked) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "n" + std::to_string(i) + "\n";
  list().use_numbers = false;
  list().text = text;
  refresh_pot(*app);
  frame();
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string(w->Name).find("##list_text") != std::string::npos) w->Scroll.y = 13.0f * 1000;
  frame();
  const auto& r = items->item_labelled("##list_text")->rect;
  // The first line shown is line 1000; click at the start of the third one.
  testing_headless::click_frames(ImVec2(r[0] + 4, r[1] + 3 + 13 * 2.5f), [&] { frame(); });
  ImGui::GetIO().MousePos = ImVec2(-1, -1);
  type("X");
  const auto lines = split_lines(list().text);
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines[1002], "Xn1002");
  // The pot entry changed too, so the edit rebuilt the pot.
  EXPECT_EQ(app->derived.entries[1002].name, "Xn1002");
}

TEST_F(ListTab, SwitchingToNumbersHidesTheEditorAndMarksTheChange) {
  list().use_numbers = false;
  list().text = "甲\n乙";
  list().range_from = 1;
  list().range_to = 100;
  refresh_pot(*app);
  app->save.at.reset();
  frame();
  EXPECT_TRUE(shown("##list_text"));
  EXPECT_TRUE(shown("hint_line"));
  // Shuffle is enabled for a text list and disabled for a number range.
  EXPECT_TRUE(enabled("打散順序"));
  EXPECT_FALSE(shown("##range_from"));

  click("號碼範圍");
  EXPECT_TRUE(list().use_numbers);
  // The range 1..100 gives 100 entries as soon as the mode switches.
  EXPECT_EQ(app->derived.entries.size(), 100u);
  expect_save_scheduled();
  frame();
  EXPECT_FALSE(shown("##list_text"));
  EXPECT_FALSE(shown("hint_line"));
  EXPECT_FALSE(enabled("打散順序"));
  EXPECT_TRUE(shown("##range_from"));
  EXPECT_TRUE(shown("count_line"));

  click("名單");
  EXPECT_FALSE(list().use_numbers);
  // Switching back to the text list restores its two entries from the text that was kept.
  EXPECT_EQ(app->derived.entries.size(), 2u);
}

TEST_F(ListTab, RangeEditsAreMarkedAndTheWarningFollowsTheBounds) {
  list().use_numbers = true;
  list().range_from = 1;
  list().range_to = 50000;
  refresh_pot(*app);
  frame();
  EXPECT_FALSE(shown("range_warning"));
  list().range_to = 50001;
  frame();
  EXPECT_TRUE(shown("range_warning"));

  // Typed values are clamped to the drag range.
  list().range_to = 10;
  app->save.at.reset();
  // A ctrl-click turns ImGui's drag field into a text field so the digits can be typed.
  click("##range_to", true);
  ImGui::GetIO().AddInputCharactersUTF8("99999999");
  frame();
  press_enter();
  // 99999999 is clamped to kMaxRangeBound.
  EXPECT_EQ(list().range_to, kMaxRangeBound);
  expect_save_scheduled();
  // The range is now past 50001 numbers, yet the pot holds 50000, the most it takes at once.
  EXPECT_EQ(app->derived.entries.size(), 50000u);
  EXPECT_TRUE(shown("range_warning"));

  app->save.at.reset();
  click("位數補零（001、002…）");
  // The option starts out on, so the click turns it off.
  EXPECT_FALSE(list().zero_pad);
  expect_save_scheduled();

  app->save.at.reset();
  click("##excluded");
  type("1-10");
  EXPECT_EQ(list().excluded, "1-10");
  expect_save_scheduled();
}

TEST_F(ListTab, TypedBoundsAreReadAsTypedThenClamped) {
  list().use_numbers = true;
  refresh_pot(*app);
  struct Case {
    const char* field;
    const char* typed;
    std::uint32_t want;
  } cases[] = {
      {"##range_from", "-1", 0},
      {"##range_to", "4294967296", kMaxRangeBound},
      {"##range_to", "4294967295", kMaxRangeBound},
      {"##range_from", "-4294967295", 0},
      {"##range_to", "250", 250},
  };
  for (const auto& c : cases) {
    // Both bounds are reset each round so that one case does not carry into the next.
    list().range_from = 5;
    list().range_to = 500;
    click(c.field, true);
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    frame();
    press_enter();
    const std::uint32_t got =
        std::string(c.field) == "##range_from" ? list().range_from : list().range_to;
    EXPECT_EQ(got, c.want) << c.field << " " << c.typed;
  }
}

TEST_F(ListTab, ConvertingNumbersAsksOnlyWhenTextWouldBeReplaced) {
  list().use_numbers = true;
  list().range_from = 1;
  list().range_to = 100;
  list().zero_pad = true;
  // Text made only of an ordinary space and an ideographic space counts as blank.
  list().text = " \n　";
  refresh_pot(*app);
  click("轉成名單");
  EXPECT_TRUE(fake->message_boxes.empty()) << "blank text is replaced at once";
  EXPECT_FALSE(list().use_numbers);
  ASSERT_EQ(app->derived.entries.size(), 100u);
  // Zero padding gives 001, 002 and so on, while 100 needs no padding.
  EXPECT_EQ(list().text.substr(0, 8), "001\n002\n");
  EXPECT_EQ(app->derived.entries.back().name, "100");

  list().use_numbers = true;
  list().text = "甲";
  refresh_pot(*app);
  fake->confirm_answer = false;
  click("轉成名單");
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_NE(fake->message_boxes[0].find("用這些號碼取代目前的文字名單？"), std::string::npos);
  // Answering no keeps both the text and the number mode.
  EXPECT_EQ(list().text, "甲");
  EXPECT_TRUE(list().use_numbers);

  fake->confirm_answer = true;
  click("轉成名單");
  EXPECT_FALSE(list().use_numbers);
  EXPECT_EQ(app->derived.entries.size(), 100u);
}

TEST_F(ListTab, ShuffleKeepsEveryLine) {
  list().use_numbers = false;
  list().text = "甲\n乙\n丙\n丁\n戊\n己\n庚\n辛";
  refresh_pot(*app);
  app->save.at.reset();
  click("打散順序");
  std::vector<std::string> lines;
  std::string line;
  // The appended newline closes the last line, so the count sees every one of the eight lines.
  for (char c : list().text + "\n") {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> want = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(lines, want);
  expect_save_scheduled();
}

TEST_F(ListTab, ImportRowOpensTheImportDialog) {
  click("匯入 Excel／文字…");
  EXPECT_EQ(fake->calls["open_file_dialog"], 1);
  // The fake dialog has no answer, which means cancelled: no import starts and no notice is shown.
  EXPECT_FALSE(app->importing.dialog) << "a cancelled dialog does nothing";
  EXPECT_FALSE(app->notice.text);

  // No dialog could be shown: said so, with the ways in that are left.
  fake->failing.insert("open_file_dialog");
  click("匯入 Excel／文字…");
  EXPECT_EQ(app->notice.text, "找不到檔案對話框；可以把檔案直接拖進視窗，或複製後按「貼上名單」");
  fake->failing.erase("open_file_dialog");

  fake->dialog_answer = std::string(KV_TEST_DATA) + "/import_header.csv";
  click("匯入 Excel／文字…");
  // The click only starts the read; finish_import_read completes it so that the dialog exists.
  finish_import_read(*app);
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "import_header.csv");

  app->importing.dialog.reset();
  fake->clipboard = "甲\n乙\n丙";
  // The pasted text bypasses the file dialog and opens the import dialog with its three lines as
  // entries.
  click("貼上名單");
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->entries.size(), 3u);
}

TEST_F(ListTab, NothingChangesWhileADrawRuns) {
  const std::size_t count = app->data.lists.size();
  const std::string text = list().text;
  app->phase = Waiting{};
  frame();
  // While a draw is waiting, the list tab (tab 0) is disabled.
  EXPECT_FALSE(tab_contents_enabled(*app));
  EXPECT_FALSE(enabled("新名單"));
  click("新名單");
  click("複製");
  EXPECT_EQ(app->data.lists.size(), count);
  EXPECT_FALSE(app->ui.rename_buffer);

  // Tabs 3, 4 and 9 stay enabled even while a draw runs.
  for (std::size_t tab : {3u, 4u, 9u}) {  // every settings tab number stays usable
    app->ui.tab = tab;
    EXPECT_TRUE(tab_contents_enabled(*app)) << tab;
  }
  app->ui.tab = 0;
  app->phase = Idle{};
  // Back at Idle, the list tab is enabled again.
  EXPECT_TRUE(tab_contents_enabled(*app));
  frame();
  EXPECT_TRUE(enabled("新名單"));
}

}  // namespace
}  // namespace kv
