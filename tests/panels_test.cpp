// The import dialog driven like a user would: frames of an ImGui context with
// a built font atlas and no renderer, clicks where the dialog drew its
// controls, and the preview's choices and entries checked after each.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "imgui_headless.h"
#include "import/import_preview.h"
#include "import_dialog_items.h"
#include "panels/import_dialog.h"
#include "platform/fake/fake_platform.h"

namespace kv {
namespace {

constexpr int kEnterKey = 13;

// ---- texts and choices ----
TEST(ImportDialogTexts, ColumnLabels) {
  const std::vector<std::string> titles = {"編號", "姓名", "", "一二三四五六七八九十壹"};
  struct Case {
    std::size_t column;
    const char* want;
  } cases[] = {
      {0, "第 1 欄　編號"},
      {1, "第 2 欄　姓名"},
      {2, "第 3 欄　"},                     // an empty title
      {3, "第 4 欄　一二三四五六七八九…"},  // 11 characters cut to 10
      {70, "第 71 欄　"},                   // past the titles
  };
  for (const auto& c : cases) EXPECT_EQ(import_column_label(c.column, titles), c.want) << c.column;
  EXPECT_EQ(import_column_label(0, {"一二三四五六七八九十"}), "第 1 欄　一二三四五六七八九十");
}

TEST(ImportDialogTexts, PreviewRowsCutLongEntries) {
  const std::string n26 = "abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(import_preview_row_text(0, "王小明"), "1　王小明");
  EXPECT_EQ(import_preview_row_text(99999, n26), "100000　" + n26);
  EXPECT_EQ(import_preview_row_text(4, n26 + "!"), "5　abcdefghijklmnopqrstuvwxy…");
}

TEST(ImportDialogTexts, SizesFollowTheScreen) {
  struct Case {
    float w, h;
    bool mobile;
    float content, preview;
  } cases[] = {
      {1280, 820, false, 460, 220}, {400, 700, true, 360, 220}, {400, 520, true, 360, 80},
      {400, 640, true, 360, 160},   {300, 300, true, 260, 80},  {480, 900, false, 440, 220},
  };
  for (const auto& c : cases) {
    ImportDialogFrame f;
    f.width = c.w;
    f.height = c.h;
    f.mobile = c.mobile;
    EXPECT_EQ(import_dialog_content_width(c.w), c.content) << c.w;
    EXPECT_EQ(import_preview_height(f), c.preview) << c.h;
  }
}

TEST(ImportDialogTexts, OnlyChoicesThatAlterTheResultCount) {
  ImportOptions lines;
  ImportOptions table;
  table.shape = TextShape::Table;
  auto with = [](ImportOptions o, auto change) {
    change(o);
    return o;
  };
  EXPECT_FALSE(import_choices_changed(lines, lines));
  EXPECT_TRUE(import_choices_changed(lines, with(lines, [](auto& o) { o.dedupe = true; })));
  EXPECT_TRUE(import_choices_changed(lines, with(lines, [](auto& o) { o.skip_rows = 2; })));
  EXPECT_TRUE(
      import_choices_changed(lines, with(lines, [](auto& o) { o.shape = TextShape::Split; })));
  EXPECT_TRUE(import_choices_changed(table, with(table, [](auto& o) { o.second_column = 0; })));
  EXPECT_TRUE(import_choices_changed(table, with(table, [](auto& o) { o.column = 2; })));
  // The column means nothing to a text read line by line.
  EXPECT_FALSE(import_choices_changed(lines, with(lines, [](auto& o) { o.column = 2; })));
}

// ---- the dialog, frame by frame ----
class ImportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGuiIO& io = testing_headless::create_headless_context();
    io.IniFilename = nullptr;
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    items.emplace();
  }
  void TearDown() override {
    items.reset();
    ImGui::DestroyContext();
  }

  // One frame of the dialog in a plain window; returns the button pressed.
  ImportAction frame() {
    items->clear();
    return testing_headless::frame_in_window("dialog", ImVec2(600, 800),
                                             ImGuiWindowFlags_NoSavedSettings,
                                             [&] { return import_dialog_ui(screen, preview); });
  }

  std::optional<std::array<float, 4>> rect(const std::string& key) const {
    return testing_headless::import_dialog_rect(*items, key);
  }
  bool shown(const std::string& key) const { return rect(key).has_value(); }

  // A primary click on the control: hover, press, release. The action of the
  // frame that saw the release is returned.
  ImportAction click(const std::string& key, bool ctrl = false) {
    frame();
    const std::optional<std::array<float, 4>> r = rect(key);
    EXPECT_TRUE(r) << key << " is not on screen";
    if (!r) return ImportAction::None;
    const ImportAction action = testing_headless::click_frames(
        testing_headless::centre_of(*r), [&] { return frame(); }, ctrl);
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
    return action;
  }

  // Opens a combo (by id salt) and picks its item `item`.
  void choose(const std::string& combo, const std::string& item) {
    click(combo);
    click(combo + "/" + item);
  }

  // Types into the header-row field: ctrl+click turns it into a text field.
  void type_header_rows(const std::string& digits) {
    click("impskip", true);
    ImGuiIO& io = ImGui::GetIO();
    for (char c : digits) io.AddInputCharacter(static_cast<unsigned>(c));
    frame();
    io.KeysDown[kEnterKey] = true;
    frame();
    io.KeysDown[kEnterKey] = false;
    frame();
  }

  ScopedFakePlatform fake;
  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  ImportDialogFrame screen{1280, 820, 190, false, true};
  ImportPreview preview;
};

const char* const kStaffCsv =
    "編號,姓名,部門\n1,王小明,業務\n2,李美玲,會計\n3,陳志豪,業務\n4,王小明,研發\n";

TEST_F(ImportDialog, TextSourceChoicesRebuildTheEntries) {
  preview = make_import_preview("staff.csv", kStaffCsv, {});
  frame();
  // A text source: the shape radios, the table radio with its combo (the
  // guess was a table) and, with three columns, the second-column row.
  for (const char* key : {"一行一筆", "用逗號、頓號、空白切開", "表格（CSV），取這一欄：", "impcol",
                          "impcol2", "impskip", "重複的只留一筆", "取代目前名單", "impframe"})
    EXPECT_TRUE(shown(key)) << key;
  EXPECT_FALSE(shown("impsheet"));
  EXPECT_EQ(preview.options.column, 1u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"王小明", "李美玲", "陳志豪", "王小明"}));
  EXPECT_EQ(preview.duplicates, 1u);

  choose("impcol2", "2");
  EXPECT_EQ(preview.options.second_column, 2u);
  EXPECT_EQ(preview.entries,
            (std::vector<std::string>{"王小明 業務", "李美玲 會計", "陳志豪 業務", "王小明 研發"}));
  EXPECT_EQ(preview.duplicates, 0u);
  choose("impcol2", "none");
  EXPECT_FALSE(preview.options.second_column);

  choose("impcol", "2");
  EXPECT_EQ(preview.options.column, 2u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"業務", "會計", "業務", "研發"}));

  click("重複的只留一筆");
  EXPECT_TRUE(preview.options.dedupe);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"業務", "會計", "研發"}));
  EXPECT_EQ(preview.duplicates, 1u);

  // Line by line, the header line still left out; the column combo goes away.
  click("一行一筆");
  EXPECT_EQ(preview.options.shape, TextShape::Lines);
  EXPECT_FALSE(shown("impcol"));
  EXPECT_FALSE(shown("impcol2"));
  EXPECT_EQ(preview.entries.front(), "1,王小明,業務");
  EXPECT_EQ(preview.entries.size(), 4u);

  // Back to the table: its combo starts again at the first column.
  click("表格（CSV），取這一欄：");
  EXPECT_EQ(preview.options.shape, TextShape::Table);
  EXPECT_EQ(preview.options.column, 0u);
  EXPECT_TRUE(shown("impcol"));
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"1", "2", "3", "4"}));
  // Clicking it again changes nothing.
  choose("impcol", "1");
  click("表格（CSV），取這一欄：");
  EXPECT_EQ(preview.options.column, 1u);
}

TEST_F(ImportDialog, HeaderRowsStayWithinRangeEvenWhenTyped) {
  preview = make_import_preview("staff.csv", kStaffCsv, {});
  type_header_rows("3");
  EXPECT_EQ(preview.options.skip_rows, 3u);
  // The titles follow the last header row left out.
  EXPECT_EQ(preview.column_titles, (std::vector<std::string>{"2", "李美玲", "會計"}));
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"陳志豪", "王小明"}));
  type_header_rows("99");
  EXPECT_EQ(preview.options.skip_rows, kMaxHeaderRows);
  EXPECT_TRUE(preview.entries.empty());
  EXPECT_TRUE(preview.column_titles.empty());
}

TEST_F(ImportDialog, MobileStepperStopsAtBothEnds) {
  screen = ImportDialogFrame{400, 520, 150, true, true};
  preview = make_import_preview("名單.txt", "甲\n乙\n丙\n", {});
  frame();
  EXPECT_FALSE(shown("impskip"));
  click("－");
  EXPECT_EQ(preview.options.skip_rows, 0u);
  click("＋");
  EXPECT_EQ(preview.options.skip_rows, 1u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"乙", "丙"}));
  preview.options.skip_rows = kMaxHeaderRows;
  click("＋");
  EXPECT_EQ(preview.options.skip_rows, kMaxHeaderRows);
  // On the mobile layout the preview sits below the buttons.
  frame();
  EXPECT_GT(rect("impframe").value()[1], rect("取消").value()[3]);
}

TEST_F(ImportDialog, PreviewSitsAboveTheButtonsOnTheDesktop) {
  preview = make_import_preview("名單.txt", "甲\n乙\n丙\n", {});
  frame();
  EXPECT_LT(rect("impframe").value()[3], rect("取消").value()[1]);
}

std::vector<Sheet> two_sheets() {
  return {
      Sheet{"活動摘要說明一二三四五六七八九", "活動\t尾牙\n日期\t45306\n地點\t三樓\n備註\t無\n"},
      Sheet{"名單", "部門\t姓名\n業務\t王小明\n會計\t李美玲\n"}};
}

TEST_F(ImportDialog, SheetChoiceBringsFreshGuessesButKeepsDedupe) {
  preview = make_import_preview("book.xlsx", two_sheets()[1].text, two_sheets());
  frame();
  EXPECT_TRUE(shown("impsheet"));
  EXPECT_FALSE(shown("一行一筆"));  // a workbook is always a table
  EXPECT_EQ(preview.sheet_index, 1u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"王小明", "李美玲"}));

  click("重複的只留一筆");
  click("impsheet");
  // The list holds every full name.
  EXPECT_TRUE(shown("impsheet/0"));
  EXPECT_TRUE(shown("impsheet/1"));
  click("impsheet/0");
  EXPECT_EQ(preview.sheet_index, 0u);
  EXPECT_EQ(preview.text, two_sheets()[0].text);
  EXPECT_EQ(preview.options.column, 0u);
  EXPECT_EQ(preview.options.skip_rows, 0u);
  EXPECT_TRUE(preview.options.dedupe);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"活動", "日期", "地點", "備註"}));
}

TEST_F(ImportDialog, OneSheetWorkbookHasNoSheetRowAndOneColumnNoSecondColumn) {
  preview =
      make_import_preview("book.xlsx", "名字\n甲\n乙\n", {Sheet{"工作表1", "名字\n甲\n乙\n"}});
  frame();
  EXPECT_FALSE(shown("impsheet"));
  EXPECT_TRUE(shown("impcol"));
  EXPECT_FALSE(shown("impcol2"));
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"甲", "乙"}));
}

TEST_F(ImportDialog, ImportButtonsNeedEntriesAndNoDrawRunning) {
  preview = make_import_preview("名單.txt", "甲\n乙\n", {});
  EXPECT_EQ(click("取代目前名單"), ImportAction::Replace);
  EXPECT_EQ(click("加在後面"), ImportAction::Append);

  screen.can_import = false;
  EXPECT_EQ(click("取代目前名單"), ImportAction::None);
  EXPECT_EQ(click("加在後面"), ImportAction::None);
  EXPECT_EQ(click("取消"), ImportAction::Cancel);

  screen.can_import = true;
  preview = make_import_preview("空白.txt", " \n\n", {});
  EXPECT_EQ(click("取代目前名單"), ImportAction::None);
  EXPECT_EQ(click("取消"), ImportAction::Cancel);
}

TEST_F(ImportDialog, AHundredThousandRowsBuildOnlyTheRowsInView) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "參加者" + std::to_string(i) + "\n";
  preview = make_import_preview("big.txt", text, {});
  ASSERT_EQ(preview.entries.size(), 100000u);
  // The rows of text painted in the preview's scrolling list.
  auto rows_built = [&] {
    const ImGuiWindow* list = testing_headless::ItemRecorder::child_window("##impscroll");
    if (list == nullptr) return std::size_t{0};
    // Each row starts back at the left.
    std::size_t rows = 0;
    float x = 1e9f;
    for (const auto& g : items->drawn_glyphs(list->DrawList)) {
      rows += g.rect[0] < x;
      x = g.rect[0];
    }
    return rows;
  };
  frame();
  EXPECT_GT(rows_built(), 5u);
  EXPECT_LT(rows_built(), 30u);
  EXPECT_TRUE(items->shown_line(import_preview_row_text(0, preview.entries[0])));
  const auto f = rect("impframe").value();
  EXPECT_LE(f[3] - f[1], 220.0f + 16.0f + 1.0f);
}

TEST_F(ImportDialog, AlikeSheetNamesAndTitlesArePickedApart) {
  // Two columns titled alike and two sheets named alike still make distinct
  // items: each is picked on its own.
  std::vector<Sheet> sheets = {Sheet{"同名", "姓名\t姓名\n甲\t乙\n"}, Sheet{"同名", "丙\n"}};
  preview = make_import_preview("book.xlsx", sheets[0].text, sheets);
  choose("impcol", "1");
  EXPECT_EQ(preview.options.column, 1u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"乙"}));
  choose("impcol", "0");
  EXPECT_EQ(preview.options.column, 0u);
  choose("impsheet", "1");
  EXPECT_EQ(preview.sheet_index, 1u);
  EXPECT_EQ(preview.entries, (std::vector<std::string>{"丙"}));
}

}  // namespace
}  // namespace kv
