// The import road through the App: a dropped file or the clipboard opens the
// dialog, the dialog is clicked frame by frame, and the current list, the
// pot, the pending save and the notice are checked afterwards.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "app/frame.h"
#include "app_headless.h"
#include "core/import.h"
#include "core/press.h"
#include "import/import_source.h"
#include "import/workbook.h"
#include "import_dialog_items.h"
#include "model/pot.h"
#include "panels/import_dialog.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kv {
namespace {

using test_support::test_data;

// A workbook reader that holds the worker until the test lets it go, then
// reads the workbook for real. Should a read block the frame, the gate opens
// by itself after a while, and the test finds the reader already gone.
struct ReadGate {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  bool left = false;

  void reset() {
    std::lock_guard hold(lock);
    entered = open = left = false;
  }
  void let_go() {
    std::lock_guard hold(lock);
    open = true;
    changed.notify_all();
  }
  // Waits for the reader to come in (true) or to go out (false).
  bool wait_until(bool ReadGate::*flag) {
    std::unique_lock hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(30), [&] { return this->*flag; });
  }
  bool reader_left() {
    std::lock_guard hold(lock);
    return left;
  }
};

ReadGate& gate() {
  static ReadGate g;
  return g;
}

Result<Workbook> held_xlsx_reader(std::string_view bytes) {
  ReadGate& g = gate();
  {
    std::unique_lock hold(g.lock);
    g.entered = true;
    g.changed.notify_all();
    g.changed.wait_for(hold, std::chrono::seconds(20), [&] { return g.open; });
  }
  Result<Workbook> book = read_xlsx_workbook(bytes);
  std::lock_guard hold(g.lock);
  g.left = true;
  g.changed.notify_all();
  return book;
}

const WorkbookReaders kHeldReaders{held_xlsx_reader, nullptr, nullptr, nullptr};

class AppImport : public testing_headless::HeadlessAppTest {
 protected:
  AppImport() : HeadlessAppTest({.folder = "kv-app-import-"}) {}

  void SetUp() override {
    HeadlessAppTest::SetUp();
    create_app_from("Korvane-Ruvella資料.dat");
    items.emplace();
  }
  void TearDown() override {
    items.reset();
    HeadlessAppTest::TearDown();
  }

  void frame(FrameInput input = {}) {
    t += 0.05;
    input.time = t;
    items->clear();
    app_frame(input);
  }

  // Hover, press and release over a control of the dialog.
  void click(const std::string& key) {
    frame();
    ASSERT_TRUE(import_rect(key).has_value()) << key << " is not on screen";
    testing_headless::click_frames(testing_headless::centre_of(import_rect(key).value()),
                                   [&] { frame(); });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
  }

  // A file dropped on the window, once its read is done and the dialog has
  // had its first frame.
  void drop(const std::string& path) {
    FrameInput in;
    in.dropped = {path};
    frame(in);
    finish_import_read(*app);
    frame();
  }

  // A file chosen for import, once its read is done.
  void read(const std::string& path) {
    handle_dropped_file(*app, path);
    finish_import_read(*app);
  }

  DrawList& list() { return *current_list(app->data); }

  std::optional<std::array<float, 4>> import_rect(const std::string& key) const {
    return testing_headless::import_dialog_rect(*items, key);
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
  double t = 1.0;
};

TEST_F(AppImport, DroppedCsvReplacesTheListAfterTheUsersChoices) {
  list().use_numbers = true;  // a number list becomes a text list
  drop(test_data("import_header.csv"));
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "import_header.csv");
  frame();
  ASSERT_TRUE(import_rect("impcol").has_value()) << "the dialog is shown";

  click("重複的只留一筆");
  click("impcol2");
  click("impcol2/2");
  click("取代目前名單");
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_EQ(list().text,
            "王小明 業務部\n李美玲 會計部\n陳志豪 業務部\n林怡君 研發部\n黃大偉 研發部\n"
            "王小明 行政部\n張雅婷 會計部\n吳建宏 業務部");
  EXPECT_FALSE(list().use_numbers);
  EXPECT_EQ(app->derived.entries.size(), 8u);
  EXPECT_EQ(app->derived.pot.size(), 8u);
  EXPECT_EQ(app->notice.text, "已匯入 8 筆");
  ASSERT_TRUE(app->save.at);
  EXPECT_DOUBLE_EQ(*app->save.at, app->now + 0.8);
  frame();
  EXPECT_FALSE(import_rect("impcol").has_value()) << "the dialog is gone";
}

TEST_F(AppImport, DedupedImportAppendsAfterTheCurrentText) {
  list().text = "老闆";  // no line break at the end
  drop(test_data("import_header.csv"));
  click("重複的只留一筆");
  click("加在後面");
  EXPECT_EQ(list().text, "老闆\n王小明\n李美玲\n陳志豪\n林怡君\n黃大偉\n張雅婷\n吳建宏");
  EXPECT_EQ(app->notice.text, "已匯入 7 筆");
}

TEST_F(AppImport, EachSourceKindOpensTheDialogOnItsNames) {
  struct Case {
    const char* file;
    std::size_t sheet;
    std::vector<std::string> first_three;
  } cases[] = {
      {"import_big5.txt", 0, {"王小明", "李美玲", "陳志豪"}},
      {"import_utf16.txt", 0, {"王小明", "李美玲", "陳志豪"}},
      {"import_two_sheets.xlsx", 1, {"王小明", "李美玲", "陳志豪"}},
  };
  for (const auto& c : cases) {
    app->importing.dialog.reset();
    read(test_data(c.file));
    ASSERT_TRUE(app->importing.dialog) << c.file << ": " << app->notice.text.value_or("");
    const ImportPreview& p = *app->importing.dialog;
    EXPECT_EQ(p.sheet_index, c.sheet) << c.file;
    ASSERT_GE(p.entries.size(), 3u) << c.file;
    EXPECT_EQ(std::vector<std::string>(p.entries.begin(), p.entries.begin() + 3), c.first_three)
        << c.file;
  }
  // The UTF-16 file's last name lies outside the basic plane.
  read(test_data("import_utf16.txt"));
  EXPECT_EQ(app->importing.dialog->entries.back(), "𠮷野家");
}

TEST_F(AppImport, NothingChangesWhileADrawRuns) {
  const std::string before = list().text;
  drop(test_data("import_header.csv"));
  ASSERT_TRUE(app->importing.dialog);
  app->phase = Waiting{1e9};
  click("取代目前名單");
  click("加在後面");
  EXPECT_EQ(list().text, before);
  EXPECT_TRUE(app->importing.dialog);
  EXPECT_FALSE(app->save.at);
  // Called directly it refuses too.
  bool open = true;
  apply_imported_names({"甲"}, open, *app, "");
  EXPECT_TRUE(open);
  EXPECT_EQ(list().text, before);

  click("取消");
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_EQ(list().text, before);
}

TEST_F(AppImport, NothingToImportLeavesTheListAlone) {
  const std::string before = list().text;
  bool open = true;
  app->phase = Idle{};
  apply_imported_names({}, open, *app, "");
  EXPECT_TRUE(open);
  EXPECT_EQ(list().text, before);
  EXPECT_FALSE(app->save.at);
}

TEST_F(AppImport, AFailedSourceKeepsTheOpenDialog) {
  read(test_data("import_header.csv"));
  ASSERT_TRUE(app->importing.dialog);
  read(dir.file("missing.txt"));
  EXPECT_EQ(app->importing.dialog->source_name, "import_header.csv");
  ASSERT_TRUE(app->notice.text);
  EXPECT_NE(app->notice.text->find("「missing.txt」讀不到："), std::string::npos)
      << *app->notice.text;
  // A new source replaces the open one.
  read(test_data("import_big5.txt"));
  EXPECT_EQ(app->importing.dialog->source_name, "import_big5.txt");
}

TEST_F(AppImport, PasteOpensTheDialogOrSaysTheClipboardIsEmpty) {
  struct Case {
    std::optional<std::string> clipboard;  // nullopt: the clipboard fails
    bool opens;
  } cases[] = {
      {std::string(" \n\t\n　\n"), false},
      {std::string(), false},
      {std::nullopt, false},
      {std::string("姓名\n王小明、李四\n"), true},
  };
  for (const auto& c : cases) {
    app->importing.dialog.reset();
    app->notice.text.reset();
    fake->failing.clear();
    if (c.clipboard)
      fake->clipboard = *c.clipboard;
    else
      fake->failing.insert("clipboard_text");
    paste_from_clipboard(*app);
    EXPECT_EQ(app->importing.dialog.has_value(), c.opens) << c.clipboard.value_or("(fails)");
    if (!c.opens) {
      EXPECT_EQ(app->notice.text, "剪貼簿裡沒有文字");
    }
  }
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "剪貼簿");
  EXPECT_EQ(app->importing.dialog->options.shape, TextShape::Split);
  EXPECT_EQ(app->importing.dialog->entries, (std::vector<std::string>{"姓名", "王小明", "李四"}));
}

TEST_F(AppImport, MobileBackKeyDropsTheDialogAndMobileLayoutShowsTheStepper) {
  app.reset();
  set_mobile_layout(true);
  create_app_from("Korvane-Ruvella資料.dat");
  ImGui::GetIO().DisplaySize = ImVec2(400, 720);
  read(test_data("import_two_sheets.xlsx"));
  frame();
  EXPECT_TRUE(import_rect("＋").has_value());
  EXPECT_FALSE(import_rect("impskip").has_value());
  ASSERT_TRUE(import_rect("impframe").has_value());
  EXPECT_GT(import_rect("impframe").value()[1], import_rect("取消").value()[3]);
  FrameInput back;
  back.back_pressed = true;
  frame(back);
  EXPECT_FALSE(app->importing.dialog);
}

// ---- the read on the worker ----

TEST_F(AppImport, TheWindowGoesOnWhileAFileIsReadAndTheDialogOpensAfter) {
  gate().reset();
  start_import_read(*app, test_data("import_two_sheets.xlsx"), kHeldReaders);
  ASSERT_TRUE(gate().wait_until(&ReadGate::entered));

  FrameInput background;
  background.focused = false;
  frame(background);
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0) << "the stage is painted";
  ASSERT_TRUE(app->notice.text) << "from the second frame of the read on";
  EXPECT_EQ(*app->notice.text, "正在讀取「import_two_sheets.xlsx」，請稍候…");
  EXPECT_EQ(app->window.repaint_after, 0.05) << "polled in the background too";
  // The notice stays up however long the read takes.
  t += 10.0;
  frame();
  t += 10.0;
  frame();
  EXPECT_TRUE(app->notice.text);

  // A draw starts, the list changes, and a second file comes, all mid-read.
  const std::string before = list().text;
  FrameInput second;
  second.dropped = {test_data("import_header.csv")};
  frame(second);
  EXPECT_EQ(app->notice.text, "還在讀「import_two_sheets.xlsx」，請等它讀完再匯入別的名單");
  fake->clipboard = "甲\n乙";
  paste_from_clipboard(*app);
  list().text += "\n新來的";
  app->phase = Waiting{1e9};
  frame();
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_TRUE(import_reading(*app));
  EXPECT_FALSE(gate().reader_left()) << "every frame above ended while the reader ran";

  gate().let_go();
  ASSERT_TRUE(gate().wait_until(&ReadGate::left));
  finish_import_read(*app);
  // Read, but a dialog now could import nothing and would cover the result
  // card: it waits for the draw to end, the card closed.
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_TRUE(import_reading(*app));
  app->phase = ResultsShown{app->now};
  frame();
  frame();
  EXPECT_FALSE(app->importing.dialog) << "not over the result card";
  close_results(*app);
  frame();
  EXPECT_FALSE(import_reading(*app));
  ASSERT_TRUE(app->importing.dialog) << app->notice.text.value_or("");
  EXPECT_EQ(app->importing.dialog->source_name, "import_two_sheets.xlsx");
  EXPECT_EQ(app->importing.dialog->sheet_index, 1u);
  EXPECT_EQ(app->importing.dialog->entries.front(), "王小明");
  EXPECT_FALSE(app->notice.text) << "the read's own notices go with it";
  EXPECT_EQ(list().text, before + "\n新來的");
  // Its buttons act at once.
  click("取代目前名單");
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_EQ(list().text.rfind("王小明\n", 0), 0u) << list().text;
}

TEST_F(AppImport, AFailedReadSaysSoEvenMidDraw) {
  app->phase = Waiting{1e9};
  start_import_read(*app, dir.file("沒有這個檔.xlsx"), kHeldReaders);
  finish_import_read(*app);
  EXPECT_FALSE(import_reading(*app)) << "a notice covers nothing";
  ASSERT_TRUE(app->notice.text);
  EXPECT_EQ(app->notice.text->rfind("「沒有這個檔.xlsx」讀不到：", 0), 0u) << *app->notice.text;
}

TEST_F(AppImport, AReadDoneBetweenFramesOpensTheDialogInTheNextFrame) {
  gate().reset();
  gate().let_go();
  start_import_read(*app, test_data("import_two_sheets.xlsx"), kHeldReaders);
  ASSERT_TRUE(gate().wait_until(&ReadGate::left));
  // The worker may still be storing what it read: the frame waits for nothing.
  for (int i = 0; i < 200 && !app->importing.dialog; ++i) {
    frame();
    if (!app->importing.dialog) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "import_two_sheets.xlsx");
  EXPECT_FALSE(app->notice.text.has_value() &&
               app->notice.text->find("正在讀取") == std::string::npos)
      << *app->notice.text;
  frame();
  EXPECT_TRUE(import_rect("impsheet").has_value()) << "the dialog is shown";
}

TEST_F(AppImport, ClosingMidReadDoesNotWaitForTheFile) {
  gate().reset();
  start_import_read(*app, test_data("import_two_sheets.xlsx"), kHeldReaders);
  ASSERT_TRUE(gate().wait_until(&ReadGate::entered));
  frame();
  on_exit(*app);
  app.reset();
  EXPECT_FALSE(gate().reader_left()) << "the App went without waiting for the reader";
  // The worker finishes on its own, with nothing of the App left to touch.
  gate().let_go();
  EXPECT_TRUE(gate().wait_until(&ReadGate::left));
}

Result<Workbook> throws_out_of_memory(std::string_view) { throw std::bad_alloc(); }
Result<Workbook> throws_anything(std::string_view) { throw 7; }
Result<Workbook> says_damaged(std::string_view) { return Error{"壞掉了", 0}; }

TEST_F(AppImport, AReaderFailingOnTheWorkerGivesItsNotice) {
  ASSERT_TRUE(native_platform().write_file_flushed(dir.file("名單.xlsx"), "PK not really").ok());
  struct Case {
    WorkbookReaders::Reader reader;
    const char* notice;
  } cases[] = {
      {throws_out_of_memory, "「名單.xlsx」內容已損壞，讀不出來"},
      {throws_anything, "「名單.xlsx」內容已損壞，讀不出來"},
      {says_damaged, "「名單.xlsx」讀不出來（可能有設密碼或已損壞）：壞掉了"},
  };
  for (const auto& c : cases) {
    app->notice.text.reset();
    start_import_read(*app, dir.file("名單.xlsx"),
                      WorkbookReaders{c.reader, nullptr, nullptr, nullptr});
    finish_import_read(*app);
    EXPECT_FALSE(import_reading(*app));
    EXPECT_FALSE(app->importing.dialog);
    EXPECT_EQ(app->notice.text, c.notice);
  }
}

}  // namespace
}  // namespace kv
