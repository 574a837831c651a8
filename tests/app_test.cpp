// The App driven frame by frame without a window: an ImGui context with a
// built font atlas and no renderer, a clock fed by the test.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/frame.h"
#include "app/ui_text.h"
#include "app_headless.h"
#include "core/import.h"
#include "core/press.h"
#include "model/data_file.h"
#include "model/entries.h"
#include "model/pot.h"
#include "platform/fake/fake_platform.h"
#include "platform/font_store.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "stage/glyph_cache.h"
#include "test_support.h"
#include "ui/fonts.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_bytes;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-app-test-";

class AppFrames : public testing_headless::HeadlessAppTest {
 protected:
  AppFrames() : HeadlessAppTest({.folder = kTempPrefix}) {}

  void create(LaunchOptions launch = {}) { create_app_from(kDataName, std::move(launch)); }

  static constexpr const char* kDataName = "Korvane-Ruvella資料.dat";
  std::string data_path() const { return dir.file(kDataName); }

  // One frame at clock `t` (ignored in a screenshot run).
  void frame(double t, FrameInput input = {}) {
    input.time = t;
    app_frame(input, /*schedule=*/true);
  }

  int writes() { return fake->calls["replace_file"]; }

  void add_record(const std::string& winner) {
    DrawRecord r;
    r.winner = winner;
    app->data.records.push_back(r);
  }
  std::vector<std::string> winners_on_disk() {
    std::vector<std::string> out;
    for (const DrawRecord& r : load_data_file(data_path()).data.records) out.push_back(r.winner);
    return out;
  }
};

TEST_F(AppFrames, StartsFromDefaultsWithAFreshDataFolder) {
  create();
  EXPECT_FALSE(app->data.lists.empty());
  EXPECT_FALSE(app->notice.text);
  EXPECT_TRUE(app->save.allowed);
  EXPECT_TRUE(app->save.enabled);
  EXPECT_FALSE(app->derived.entries.empty());
  EXPECT_EQ(app->derived.pot.size(), app->derived.entries.size());
  EXPECT_TRUE(ImGui::GetIO().IniFilename == nullptr);
  EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
}

TEST_F(AppFrames, NoticeLastsSevenSecondsFromTheFrameThatShowsIt) {
  create();
  frame(10.0);
  set_notice(*app, "hello");
  frame(10.5);
  frame(17.5);
  EXPECT_EQ(app->notice.text, "hello");
  frame(17.501);
  EXPECT_FALSE(app->notice.text);

  // Set by a frame that then waited nine seconds on a dialog (its clock was
  // read before): the seven seconds start when the next frame shows it.
  frame(20.0);
  set_notice(*app, "已匯出");
  frame(29.0);
  EXPECT_EQ(app->notice.text, "已匯出");
  frame(36.0);
  EXPECT_EQ(app->notice.text, "已匯出");
  frame(36.001);
  EXPECT_FALSE(app->notice.text);
}

TEST_F(AppFrames, DamagedDataFileNoticeStaysUntilTwentySeconds) {
  ASSERT_TRUE(native_platform().write_file_flushed(data_path(), "\xFF\xFE garbage").ok());
  create();
  ASSERT_TRUE(app->notice.text);
  frame(19.9);
  EXPECT_TRUE(app->notice.text);
  frame(20.0);
  EXPECT_TRUE(app->notice.text);
  frame(20.01);
  EXPECT_FALSE(app->notice.text);
}

TEST_F(AppFrames, DebouncedSaveWritesOnceWhenItsTimeComes) {
  create();
  frame(1.0);
  mark_dirty(*app);
  frame(1.5);
  mark_dirty(*app);  // a second edit moves the save on
  app->data.lists[0].name = "改過的名單";
  frame(2.29);
  EXPECT_EQ(writes(), 0);
  frame(2.3);  // due exactly now: written in this frame
  EXPECT_EQ(writes(), 1);
  EXPECT_FALSE(app->save.at);
  frame(5.0);
  EXPECT_EQ(writes(), 1);
  LoadedData back = load_data_file(data_path());
  EXPECT_EQ(back.data.lists[0].name, "改過的名單");
}

TEST_F(AppFrames, ExitWritesOnlyWhenASaveIsPending) {
  create();
  on_exit(*app);
  EXPECT_EQ(writes(), 0);
  mark_dirty(*app);
  on_exit(*app);
  EXPECT_EQ(writes(), 1);
}

TEST_F(AppFrames, UnreadableDataFileIsNeverOverwritten) {
  fs::create_directories(data_path());  // a folder where the file should be: unreadable
  create();
  EXPECT_FALSE(app->save.allowed);
  ASSERT_TRUE(app->notice.text);
  mark_dirty(*app);
  frame(1.0);
  EXPECT_EQ(writes(), 0);
  EXPECT_FALSE(app->save.at);
  ASSERT_TRUE(app->notice.text);
  EXPECT_NE(app->notice.text->find("不會存檔"), std::string::npos);
  EXPECT_FALSE(save_now(*app).ok());
  on_exit(*app);
  EXPECT_EQ(fake->calls["write_file_flushed"] + fake->calls["write_new_file"], 0);
  EXPECT_TRUE(fs::is_directory(data_path()));
}

TEST_F(AppFrames, FailedSaveKeepsTheRecordsAndSaysSo) {
  create();
  DrawRecord r;
  r.winner = "小明";
  app->data.records.push_back(r);
  fake->failing = {"replace_file"};
  frame(3.0);
  Status s = save_now(*app);
  EXPECT_FALSE(s.ok());
  ASSERT_TRUE(app->notice.text);
  EXPECT_EQ(app->notice.text->rfind("存檔失敗（", 0), 0u);
  EXPECT_NE(app->notice.text->find("），紀錄還在畫面上，請先匯出"), std::string::npos);
  EXPECT_EQ(app->notice.until, 10.0);
  EXPECT_EQ(app->data.records.size(), 1u);
}

TEST_F(AppFrames, FailedSaveIsRetriedLaterAndLaterUntilItGoesThrough) {
  create();
  frame(1.0);
  add_record("小明");
  // Another program holds the data file for six tries.
  fake->fail_next["replace_file"] = 6;
  frame(3.0);
  EXPECT_FALSE(save_now(*app).ok());
  ASSERT_TRUE(app->save.at);
  std::vector<double> tries{3.0};
  for (double t = 3.25; t <= 200.0; t += 0.25) {
    const int before = writes();
    frame(t);
    if (writes() != before) tries.push_back(t);
  }
  // Gaps of 1, 2, 4, 8 and 16 seconds, then at most 30.
  EXPECT_EQ(tries, (std::vector<double>{3.0, 4.0, 6.0, 10.0, 18.0, 34.0, 64.0}));
  EXPECT_FALSE(app->save.at);
  EXPECT_EQ(app->save.failures, 0);
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明"}));
}

TEST_F(AppFrames, FailedSaveRetriesSayItAgainButNeverOverAnotherNotice) {
  create();
  frame(1.0);
  fake->failing = {"replace_file"};
  mark_dirty(*app);
  for (double t : {2.0, 2.5, 3.0, 3.5}) frame(t);  // fails at 2 and 3
  EXPECT_EQ(app->save.failures, 2);
  frame(11.0);  // the notice has run out; the retry due at 5 fails and says so
  EXPECT_EQ(app->save.failures, 3);
  ASSERT_TRUE(app->notice.text);
  EXPECT_EQ(app->notice.text->rfind("存檔失敗（", 0), 0u);
  set_notice(*app, "已匯出");
  frame(15.0);  // the next retry fails quietly
  EXPECT_EQ(app->save.failures, 4);
  EXPECT_EQ(app->notice.text, "已匯出");
}

TEST_F(AppFrames, ExitWritesAFailedSaveOnceMore) {
  create();
  frame(1.0);
  add_record("小華");
  fake->fail_next["replace_file"] = 1;
  EXPECT_FALSE(save_now(*app).ok());
  // The file is free again before the retry's time: the window is closed.
  on_exit(*app);
  EXPECT_TRUE(fake->message_boxes.empty());
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小華"}));
}

// ---- saves written beside the frames ----
class BackgroundSaves : public AppFrames {
 protected:
  void SetUp() override {
    AppFrames::SetUp();
    create();
    app->save.background = true;
    frame(1.0);
  }
};

TEST_F(BackgroundSaves, TheStateHandedOverIsWrittenWhole) {
  add_record("小明");
  EXPECT_TRUE(save_now(*app).ok());
  add_record("小華");  // after the hand-over: not in this write
  finish_save(*app);
  EXPECT_EQ(writes(), 1);
  EXPECT_FALSE(app->save.at);
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明"}));
  for (const std::string& name : dir.names())
    EXPECT_FALSE(name.ends_with(".tmp")) << "a temporary file was left: " << name;
}

TEST_F(BackgroundSaves, ASaveWhileTheLastIsWrittenFollowsIt) {
  add_record("甲");
  save_now(*app);
  add_record("乙");
  save_now(*app);  // pending while the first is written, else written at once
  EXPECT_TRUE(app->save.writer.busy() || !app->save.at);
  for (double t = 1.1; (app->save.at || app->save.writer.busy()) && t < 100.0; t += 0.1) {
    finish_save(*app);
    frame(t);
  }
  finish_save(*app);
  EXPECT_FALSE(app->save.at);
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"甲", "乙"}));
}

TEST_F(BackgroundSaves, AFailedWriteIsToldAndTriedAgain) {
  add_record("小明");
  fake->fail_next["replace_file"] = 2;
  frame(2.0);
  save_now(*app);
  for (int i = 0; i < 2; ++i) {
    finish_save(*app);  // the failure comes back to the frame
    ASSERT_TRUE(app->save.at);
    ASSERT_TRUE(app->notice.text);
    EXPECT_EQ(app->notice.text->rfind("存檔失敗（", 0), 0u);
    frame(*app->save.at);  // the retry starts
  }
  finish_save(*app);
  EXPECT_FALSE(app->save.at);
  EXPECT_EQ(app->save.failures, 0);
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明"}));
}

TEST_F(BackgroundSaves, TheExitWaitsForTheWriteAndTriesAFailedOneOnTheSpot) {
  add_record("小明");
  save_now(*app);
  on_exit(*app);
  EXPECT_FALSE(app->save.writer.busy());
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明"}));

  add_record("小華");
  fake->fail_next["replace_file"] = 1;
  save_now(*app);
  on_exit(*app);  // the write fails; the exit's own try goes through
  EXPECT_TRUE(fake->message_boxes.empty());
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明", "小華"}));

  add_record("小美");
  fake->failing = {"replace_file"};
  save_now(*app);
  on_exit(*app);
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_EQ(fake->message_boxes[0].rfind("Korvane-Ruvella\n關閉前存檔失敗（", 0), 0u);
}

TEST_F(BackgroundSaves, TheSessionsEndWritesWhatIsPendingWithoutABox) {
  // Set before the writer starts (it reads the failures on its own thread):
  // the write under way and the session end's own try both fail, and no box
  // holds the log-off up.
  fake->fail_next["replace_file"] = 2;
  add_record("小明");
  save_now(*app);  // under way
  add_record("小華");
  mark_dirty(*app);  // pending
  on_session_end(*app);
  EXPECT_TRUE(fake->message_boxes.empty());
  EXPECT_TRUE(app->save.at);
  on_session_end(*app);  // the next try goes through, on the spot
  EXPECT_FALSE(app->save.writer.busy());
  EXPECT_FALSE(app->save.at);
  EXPECT_TRUE(app->save.background) << "the session's end may be called off";
  EXPECT_EQ(winners_on_disk(), (std::vector<std::string>{"小明", "小華"}));
}

TEST_F(AppFrames, DataOptionThatFailsFallsBackToTheDataFile) {
  SaveData mine = default_save_data();
  mine.lists[0].name = "真正的存檔";
  ASSERT_TRUE(write_data_file(mine, data_path()).ok());

  struct Case {
    const char* name;
    const char* contents;  // nullptr: the file does not exist
  };
  for (const Case& c : {Case{"missing.dat", nullptr}, Case{"broken.dat", "\xFF\x00zz"}}) {
    if (c.contents) {
      ASSERT_TRUE(
          native_platform().write_file_flushed(dir.file(c.name), std::string(c.contents, 4)).ok());
    }
    LaunchOptions launch;
    launch.data = dir.file(c.name);
    create(launch);
    EXPECT_EQ(app->data.lists[0].name, "真正的存檔") << c.name;
    EXPECT_TRUE(app->notice.text) << c.name;
    EXPECT_TRUE(app->save.allowed) << c.name;
  }
}

TEST_F(AppFrames, DataOptionFailureSaysOnceWhatHappened) {
  SaveData mine = default_save_data();
  mine.lists[0].name = "真正的存檔";
  ASSERT_TRUE(write_data_file(mine, data_path()).ok());
  fs::create_directory(dir.path() / "a-folder.dat");
  write_bytes(dir.path() / "broken.dat", "garbage");

  struct Case {
    const char* name;
    bool system_reason;  // the read failed: the system's message is quoted
  };
  for (const Case& c :
       {Case{"missing.dat", true}, Case{"a-folder.dat", true}, Case{"broken.dat", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    const std::string reason =
        native_platform().read_file(path, kMaxDataFileBytes).failure.error.message;
    LaunchOptions launch;
    launch.data = path;
    create(launch);
    ASSERT_TRUE(app->notice.text);
    const std::string& n = *app->notice.text;
    EXPECT_EQ(n.rfind("「--data」指定的檔案不能用（", 0), 0u) << n;
    EXPECT_NE(n.find(path), std::string::npos) << n;
    if (c.system_reason) {
      EXPECT_NE(n.find(reason), std::string::npos) << n;
    }
    EXPECT_NE(n.find("，已改為載入平常的存檔 " + data_path()), std::string::npos) << n;
    // Nothing that contradicts it: the standard file is loaded and saved.
    for (const char* wrong : {"預設名單", "不會存檔", "改用平常的存檔"})
      EXPECT_EQ(n.find(wrong), std::string::npos) << wrong << " in " << n;
    EXPECT_EQ(app->data.lists[0].name, "真正的存檔");
    EXPECT_TRUE(app->save.allowed);
  }
  // The bad file was moved aside, and the message says where to.
  EXPECT_NE(app->notice.text->find("原檔已改名為 " +
                                   replace_extension(dir.file("broken.dat"), "壞檔.txt")),
            std::string::npos);

  // A relative "--data" path is named in full.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  LaunchOptions relative;
  relative.data = "missing.dat";
  create(relative);
  fs::current_path(before);
  ASSERT_TRUE(app->notice.text);
  EXPECT_NE(app->notice.text->find(dir.file("missing.dat")), std::string::npos)
      << *app->notice.text;

  // Without a standard data file the defaults are what it gets, and it says so.
  fs::remove(data_path());
  create(relative);
  ASSERT_TRUE(app->notice.text);
  EXPECT_NE(app->notice.text->find("，已改用預設名單"), std::string::npos) << *app->notice.text;
  EXPECT_EQ(app->notice.text->find("平常的存檔"), std::string::npos) << *app->notice.text;
}

TEST_F(AppFrames, FailedSaveAtExitIsShownInABox) {
  create();
  mark_dirty(*app);
  fake->failing = {"replace_file"};
  on_exit(*app);
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_EQ(fake->message_boxes[0].rfind("Korvane-Ruvella\n關閉前存檔失敗（", 0), 0u)
      << fake->message_boxes[0];
  EXPECT_TRUE(dir.names().empty()) << "no temporary file is left";

  // A save that works, or nothing to save, shows nothing.
  fake->failing.clear();
  fake->message_boxes.clear();
  mark_dirty(*app);
  on_exit(*app);
  on_exit(*app);
  EXPECT_TRUE(fake->message_boxes.empty());
}

TEST_F(AppFrames, OutOfMemoryWhileTheFontsLoadIsAStartUpFailure) {
  fake->fonts_out_of_memory = true;
  CreationContext ctx;
  ctx.start_audio = false;
  auto created = create_app_or_error(ctx, LaunchOptions{}, data_path());
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().message.find("記憶體不足"), std::string::npos);
  shutdown_ui_fonts();

  fake->fonts_out_of_memory = false;
  ctx.load_fonts = false;
  EXPECT_TRUE(create_app_or_error(ctx, LaunchOptions{}, data_path()).ok());
}

TEST_F(AppFrames, DataOptionLoadsThatFileButSavesToTheDataFile) {
  SaveData other = default_save_data();
  other.lists[0].name = "別的檔";
  ASSERT_TRUE(write_data_file(other, dir.file("other.dat")).ok());
  LaunchOptions launch;
  launch.data = dir.file("other.dat");
  create(launch);
  EXPECT_EQ(app->data.lists[0].name, "別的檔");
  EXPECT_FALSE(app->notice.text);
  save_now(*app);
  EXPECT_EQ(load_data_file(data_path()).data.lists[0].name, "別的檔");
}

TEST_F(AppFrames, ScreenshotRunOverridesAndNeverSaves) {
  SaveData mine = default_save_data();
  mine.lists[0].name = "不該出現";
  ASSERT_TRUE(write_data_file(mine, data_path()).ok());
  int before = writes();
  LaunchOptions launch;
  launch.shot = dir.file("s.png");
  launch.list = 999;
  launch.machine = true;
  launch.count = 7;
  create(launch);
  EXPECT_NE(app->data.lists[0].name, "不該出現");
  EXPECT_EQ(app->data.current, app->data.lists.size() - 1);
  EXPECT_EQ(app->data.lists.back().mode, ListMode::Machine);
  EXPECT_EQ(app->data.lists.back().per_press, 7u);
  EXPECT_TRUE(app->data.muted);
  mark_dirty(*app);
  on_exit(*app);
  EXPECT_EQ(writes(), before);
}

TEST_F(AppFrames, ScreenshotClockCaptureAndClose) {
  struct Case {
    std::optional<double> at;
    std::uint32_t capture_frame;
  };
  for (const Case& c : {Case{std::nullopt, 8}, Case{1.25, 42}}) {
    LaunchOptions launch;
    launch.shot = dir.file("s.png");
    launch.at = c.at;
    create(launch);
    std::uint32_t captured_in = 0;
    for (std::uint32_t k = 1; k <= 60 && !captured_in; ++k) {
      frame(999.0);
      EXPECT_EQ(app->now, (k - 1) / 30.0);
      EXPECT_EQ(app->window.repaint_after, 0.0);
      // Every frame is made, but only the captured one is drawn.
      const ImDrawData* drawn = ImGui::GetDrawData();
      ASSERT_NE(drawn, nullptr);
      if (app->window.capture) {
        EXPECT_GT(drawn->TotalVtxCount, 0) << k;
        captured_in = k;
      } else {
        EXPECT_EQ(drawn->CmdListsCount, 0) << k;
        EXPECT_EQ(drawn->TotalVtxCount, 0) << k;
      }
    }
    EXPECT_EQ(captured_in, c.capture_frame);
    if (c.at) {
      EXPECT_FALSE(std::holds_alternative<Idle>(app->phase));  // pressed in frame 3
    }
    double frozen = app->now;
    frame(999.0);
    EXPECT_EQ(app->now, frozen);
    EXPECT_EQ(app->dt, 0.0f);
    EXPECT_FALSE(app->window.capture);  // asked for once
    EXPECT_FALSE(app->window.close);
    app->shot.done->store(true);
    frame(999.0);
    EXPECT_TRUE(app->window.close);
  }
}

TEST_F(AppFrames, FrameStepIsClampedAndRepaintFollowsTheState) {
  create();
  frame(1.0);
  frame(61.0);
  EXPECT_FLOAT_EQ(app->dt, 0.1f);
  frame(60.0);
  EXPECT_EQ(app->dt, 0.0f);

  FrameInput focused;
  focused.focused = true;
  frame(62.0, focused);
  EXPECT_EQ(app->window.repaint_after, 0.05);
  FrameInput background;
  background.focused = false;
  frame(63.0, background);
  EXPECT_EQ(app->window.repaint_after, 0.25);
  app->phase = Waiting{100.0};
  frame(64.0, background);
  EXPECT_EQ(app->window.repaint_after, 0.0);
}

TEST_F(AppFrames, DesktopKeys) {
  create();
  FrameInput f11;
  f11.f11_presses = 3;  // repeats in one frame toggle once
  frame(1.0, f11);
  EXPECT_TRUE(app->ui.fullscreen);
  EXPECT_EQ(app->window.fullscreen, true);

  // Space is ignored while the import dialog is open; F11 still works.
  app->importing.dialog = ImportPreview{};
  FrameInput both;
  both.space_pressed = true;
  both.f11_presses = 1;
  frame(2.0, both);
  EXPECT_TRUE(std::holds_alternative<Idle>(app->phase));
  EXPECT_FALSE(app->ui.fullscreen);
  app->importing.dialog.reset();

  // Escape closes the result overlay first, then leaves full screen.
  app->ui.fullscreen = true;
  app->phase = ResultsShown{0.0};
  FrameInput esc;
  esc.escape_pressed = true;
  frame(3.0, esc);
  EXPECT_TRUE(std::holds_alternative<Idle>(app->phase));
  EXPECT_TRUE(app->ui.fullscreen);
  frame(3.1, esc);
  EXPECT_FALSE(app->ui.fullscreen);
  EXPECT_EQ(app->window.fullscreen, false);
}

TEST_F(AppFrames, SpaceOnResultsOnlyAfterHalfASecond) {
  create();
  app->phase = ResultsShown{10.0};
  FrameInput space;
  space.space_pressed = true;
  frame(10.5, space);
  EXPECT_TRUE(std::holds_alternative<ResultsShown>(app->phase));
  frame(10.6, space);
  EXPECT_FALSE(std::holds_alternative<ResultsShown>(app->phase));
}

TEST_F(AppFrames, MobileBackKeyUndoesOneThingAtATime) {
  set_mobile_layout(true);
  create();
  app->importing.dialog = ImportPreview{};
  app->ui.settings_page = true;
  app->ui.fullscreen = true;
  FrameInput back;
  back.back_pressed = true;
  back.escape_pressed = true;  // counts as one back press
  frame(1.0, back);
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_TRUE(app->ui.settings_page);
  frame(1.1, back);
  EXPECT_FALSE(app->ui.settings_page);
  EXPECT_TRUE(app->ui.fullscreen);
  frame(1.2, back);
  EXPECT_FALSE(app->ui.fullscreen);
  EXPECT_FALSE(app->window.fullscreen);  // no window command in the mobile layout
}

TEST_F(AppFrames, OnlyTheFirstDroppedFileAndNotDuringADraw) {
  create();
  ASSERT_TRUE(native_platform().write_file_flushed(dir.file("a.txt"), "甲\n乙\n丙\n").ok());
  FrameInput drop;
  drop.dropped = {dir.file("a.txt"), dir.file("missing.txt")};
  app->phase = Waiting{100.0};
  frame(1.0, drop);
  EXPECT_FALSE(import_reading(*app));
  EXPECT_FALSE(app->importing.dialog);
  EXPECT_FALSE(app->notice.text);
  app->phase = Idle{};
  frame(1.1, drop);
  finish_import_read(*app);
  ASSERT_TRUE(app->importing.dialog);
  EXPECT_EQ(app->importing.dialog->source_name, "a.txt");
  EXPECT_FALSE(app->notice.text);  // the second file was not read
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// refresh_pot keeps the entries and the pot while their inputs are unchanged:
// whatever way the data was changed (no edit here goes through mark_dirty),
// the next refresh must give what a rebuild from scratch gives.
TEST_F(AppFrames, RefreshedStateAlwaysMatchesARebuild) {
  create();
  auto records_of = [](std::uint32_t list_id, const char* winner) {
    DrawRecord r;
    r.list_id = list_id;
    r.winner = winner;
    return r;
  };
  const std::vector<std::function<void(SaveData&)>> edits = {
      [](SaveData& d) { d.lists[0].text = "甲\n乙*3\n甲"; },
      [](SaveData& d) { d.lists[0].text = "甲\n丙*3\n甲"; },  // same length, other bytes
      [](SaveData& d) { d.lists[0].no_repeat = true; },
      [&](SaveData& d) { d.records.push_back(records_of(d.lists[0].id, "甲")); },
      [&](SaveData& d) { d.records.push_back(records_of(d.lists[1].id, "乙")); },  // other list
      [](SaveData& d) { d.records.back().list_id = d.lists[0].id; },
      [](SaveData& d) { d.records.front().voided = true; },  // still keeps 甲 out
      [](SaveData& d) { d.records.front().in_round = false; },
      [](SaveData& d) { d.records.front().winner = "丙"; },
      [](SaveData& d) { d.records.clear(); },
      [](SaveData& d) { d.lists[0].use_numbers = true; },
      [](SaveData& d) { d.lists[0].range_to = 7; },
      [](SaveData& d) { d.lists[0].zero_pad = false; },
      [](SaveData& d) { d.lists[0].excluded = "3-4"; },
      [](SaveData& d) { d.lists[0].text = "不算"; },  // a number list ignores its text
      [](SaveData& d) { d.lists[0].use_numbers = false; },
      [](SaveData& d) {
        d.lists[1] = d.lists[0];  // the same entries under another id
        d.lists[1].id = 99;
        d.current = 1;
      },
      [&](SaveData& d) { d.records.push_back(records_of(99, "不算")); },
      [](SaveData& d) { d.lists[1].mode = ListMode::Machine; },
      [](SaveData& d) { d.current = 0; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    edits[i](app->data);
    refresh_pot(*app);
    const DrawList& list = *current_list(app->data);
    const std::vector<Entry> entries = build_entries(list);
    const std::vector<Entry> pot = build_pot(app->data, entries);
    auto same = [](const std::vector<Entry>& a, const std::vector<Entry>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
        return x.name == y.name && x.weight == y.weight;
      });
    };
    EXPECT_TRUE(same(app->derived.entries, entries)) << "edit " << i;
    EXPECT_TRUE(same(app->derived.pot, pot)) << "edit " << i;
    EXPECT_EQ(app->derived.weighted_entries,
              static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                     [](const Entry& e) { return e.weight >= 2; })))
        << "edit " << i;
    if (!list.use_numbers) {  // only a text list shows its text
      EXPECT_EQ(app->derived.list_lines.text_size(), list.text.size()) << "edit " << i;
    }
    for (const MachineBall& b : app->machine.sim.balls)
      EXPECT_TRUE(
          std::any_of(pot.begin(), pot.end(), [&](const Entry& e) { return e.name == b.name; }))
          << "edit " << i << ": ball " << b.name;
  }
}

// A press refreshes the pot twice; the second refresh and a refresh that finds
// nothing changed still draw the wheel's sample and the balls afresh, so the
// random source is asked exactly as before and a draw depends on its bytes only.
TEST_F(AppFrames, UnchangedRefreshStillDrawsTheWheelAndTheBalls) {
  create();
  std::string text;
  for (int i = 0; i < 500; ++i) text += "參加者" + std::to_string(i) + "\n";
  app->data.lists[0].text = text;
  app->data.current = 0;
  refresh_pot(*app);
  fake->random_pattern = std::string("\x11\x22\x33\x44\x55\x66\x77\x08", 8);
  const int before = fake->calls["system_random"];
  refresh_pot(*app);
  EXPECT_GT(fake->calls["system_random"], before) << "the wheel's sample asks for a number";
  app->data.lists[0].mode = ListMode::Machine;
  refresh_pot(*app);
  const std::size_t balls = app->machine.sim.balls.size();
  EXPECT_EQ(balls, kMaxMachineBalls);
  const int loaded = fake->calls["system_random"];
  refresh_pot(*app);
  EXPECT_GT(fake->calls["system_random"], loaded) << "loading the balls asks for a start";
  EXPECT_EQ(app->machine.sim.balls.size(), balls);
}

TEST(ScreenshotPng, WritesRgbaPngAndReportsFailures) {
  TempDir dir{kTempPrefix};
  CapturedImage img;
  img.width = 3;
  img.height = 2;
  img.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Result<std::string> png = encode_png(img);
  ASSERT_TRUE(png.ok());
  ASSERT_GT(png->size(), 33u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_EQ(png->substr(12, 4), "IHDR");
  EXPECT_EQ(static_cast<unsigned char>((*png)[24]), 8);  // bit depth
  EXPECT_EQ(static_cast<unsigned char>((*png)[25]), 6);  // RGBA

  CapturedImage wrong = img;
  wrong.rgba.pop_back();
  EXPECT_FALSE(encode_png(wrong).ok());

  auto flag = [] { return std::make_shared<std::atomic<bool>>(false); };
  ScreenshotJob job{dir.file("ok.png"), flag(), flag()};
  save_screenshot_png(job, img);
  EXPECT_TRUE(job.done->load());
  EXPECT_FALSE(job.failed->load());
  EXPECT_EQ(native_platform().read_file(job.path, 1 << 20).bytes, *png);

  // A failure goes to standard error and into the exit status (through
  // `failed`), for the script that waits on the run.
  ScreenshotJob bad{dir.file("no/such/folder/x.png"), flag(), flag()};
  testing::internal::CaptureStderr();
  save_screenshot_png(bad, img);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bad.done->load());  // the run still ends
  EXPECT_TRUE(bad.failed->load());
  EXPECT_EQ(err.rfind("截圖存檔失敗：", 0), 0u);
  EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(GlyphRanges, MergesPresentCharactersIntoTheBlocks) {
  std::vector<std::uint32_t> r = glyph_ranges({0x41, 0x4E2D, 0x4E2E, 0x4E30, 0x20000}, false);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), 0u);
  auto holds = [&](std::uint32_t c) {
    for (std::size_t i = 0; i + 1 < r.size(); i += 2)
      if (r[i] <= c && c <= r[i + 1]) return true;
    return false;
  };
  EXPECT_TRUE(holds('A'));
  EXPECT_TRUE(holds(0x3001));  // CJK punctuation always
  EXPECT_TRUE(holds(0x4E2D) && holds(0x4E2E) && holds(0x4E30));
  EXPECT_FALSE(holds(0x4E2F));
  EXPECT_FALSE(holds(0x9F8D));
  EXPECT_EQ(holds(0x20000), sizeof(ImWchar) == 4);  // Extension B needs 32-bit characters
  for (std::size_t i = 0; i + 3 < r.size(); i += 2)
    EXPECT_LT(r[i + 1] + 1, r[i + 2]);  // sorted, apart

  std::vector<std::uint32_t> full = glyph_ranges({}, true);
  auto holds_full = [&](std::uint32_t c) {
    for (std::size_t i = 0; i + 1 < full.size(); i += 2)
      if (full[i] <= c && c <= full[i + 1]) return true;
    return false;
  };
  EXPECT_TRUE(holds_full(0x4E00) && holds_full(0x9F8D) && holds_full(0x3400));
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { ImGui::CreateContext(); }
  void TearDown() override {
    set_font_thread_starter(nullptr);
    shutdown_ui_fonts();
    ImGui::DestroyContext();
  }
  ScopedFakePlatform fake;
};

TEST_F(Fonts, MissingSystemFontsFallBackToImGuisOwn) {
  fake->failing = {"cjk_font_files"};
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts("今天", o);
  EXPECT_FALSE(cjk_fonts_loaded());
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  EXPECT_NE(ui_font(15), nullptr);
  EXPECT_NE(ui_font(24, true), nullptr);
}

TEST_F(Fonts, NewTextBringsItsGlyphsInTheNextAtlas) {
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts("今天", o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  const char32_t rare = 0x4E2B;  // not in the UI text
  EXPECT_EQ(ui_font(12)->FindGlyphNoFallback(static_cast<ImWchar>(rare)), nullptr);
  note_text("\xE4\xB8\xAB");
  EXPECT_TRUE(swap_ui_fonts_if_ready());
  EXPECT_NE(ui_font(12)->FindGlyphNoFallback(static_cast<ImWchar>(rare)), nullptr);
  EXPECT_NE(ui_font(20, true)->FindGlyphNoFallback(static_cast<ImWchar>(rare)), nullptr);
  EXPECT_FALSE(swap_ui_fonts_if_ready());  // nothing new: no rebuild
  EXPECT_LE(ImGui::GetIO().Fonts->TexHeight, 8192);
}

TEST_F(Fonts, TextAfterABadByteStillBringsItsGlyphs) {
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts("今天", o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  // A four-byte lead with only two bytes after it, then Ω: the bad byte is one
  // character and Ω is read after it.
  note_text("\xF0\xCE\xA9");
  EXPECT_TRUE(swap_ui_fonts_if_ready());
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'\u03A9'), nullptr);
}

// The atlas baked ahead of the window is used only when it is the one asked
// for: other characters or another pixel scale are baked again.
TEST_F(Fonts, PreparedAtlasIsTakenOnlyWhenItMatches) {
  struct Case {
    const char* prepared_text;
    float prepared_scale;
  };
  const Case cases[] = {{"今天", 1.0f}, {"明天", 1.0f}, {"今天", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prepared_text) + " at " + std::to_string(c.prepared_scale));
    FontOptions o;
    o.full_range_in_background = false;
    FontOptions guess = o;
    guess.pixel_scale = c.prepared_scale;
    prepare_ui_fonts([text = std::string(c.prepared_text)] { return text; }, guess);
    init_ui_fonts("今天", o);
    if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
    ASSERT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'今'), nullptr);
    EXPECT_EQ(ui_font(15)->FindGlyphNoFallback(U'明'), nullptr);
    EXPECT_EQ(ui_font(15)->FontSize, 15.0f);
    EXPECT_EQ(ui_font(15)->Scale, 1.0f);
  }
  // One nobody takes is waited for and freed.
  prepare_ui_fonts([] { return std::string("今天"); }, FontOptions{});
  drop_prepared_ui_fonts();
}

TEST_F(Fonts, OutOfMemoryWhileTheAtlasIsPreparedReachesInit) {
  fake->fonts_out_of_memory = true;
  prepare_ui_fonts([] { return std::string("今天"); }, FontOptions{});
  EXPECT_THROW(init_ui_fonts("今天", FontOptions{}), std::bad_alloc);
  fake->fonts_out_of_memory = false;
}

// Where the system gives no thread, each build runs on the calling thread:
// at the first start, in create_app and when new text arrives in a frame.
TEST_F(Fonts, WithoutThreadsEveryBuildRunsOnTheCallingThread) {
  static int refused = 0;
  refused = 0;
  set_font_thread_starter([](std::function<void()>) {
    ++refused;
    return false;
  });
  prepare_ui_fonts([] { return std::string("今天"); }, FontOptions{});
  init_ui_fonts("今天", FontOptions{});
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  EXPECT_TRUE(swap_ui_fonts_if_ready());   // the full range, made already
  note_text("\xCE\xA9");                   // Ω
  EXPECT_FALSE(swap_ui_fonts_if_ready());  // its build starts here ...
  EXPECT_TRUE(swap_ui_fonts_if_ready());   // ... and is done by the next frame
  set_font_thread_starter(nullptr);
  EXPECT_EQ(refused, 3);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'\u4E2B'), nullptr);  // not in the text
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'\u03A9'), nullptr);
}

// A worker running on a thread this test owns, so that it can be joined.
std::vector<std::thread>& test_workers() {
  static std::vector<std::thread> workers;
  return workers;
}

// Closing while an atlas bakes does not wait for it: the worker is past the
// font files, then held at ImGui's builder (waiting for its atlas would never
// return here); the build is left to free itself (the leak check of the
// sanitizer build sees that it does).
TEST_F(Fonts, ABuildDroppedAtTheEndIsNotWaitedFor) {
  set_font_thread_starter([](std::function<void()> body) {
    test_workers().emplace_back(std::move(body));
    return true;
  });
  {
    const auto builder = hold_atlas_builder();
    prepare_ui_fonts([] { return std::string("今天"); }, FontOptions{});
    abandon_ui_font_builds();
  }
  for (std::thread& t : test_workers()) t.join();
  test_workers().clear();
  set_font_thread_starter(nullptr);
  // Nothing of it is taken up by the next start.
  init_ui_fonts("明天", FontOptions{});
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'明'), nullptr);
}

// Ideographs of CJK Extension B in Taiwanese names: 𪚥 and 𠀀.
constexpr char32_t kRareA = 0x2A6A5, kRareB = 0x20000;
constexpr const char* kRareName = "王\xF0\xAA\x9A\xA5\xF0\xA0\x80\x80";  // 王𪚥𠀀

// The first readable rare-ideograph font of the system (each candidate has
// both test characters); empty when none is installed.
std::string installed_rare_font() {
  for (const std::string& path : native_platform().rare_font_files()) {
    FileRead r = native_platform().read_file(path, 256ull << 20);
    if (r.ok) return path;
  }
  return {};
}

TEST_F(Fonts, RareFaceDrawsOnlyWhatTheCjkFaceLacks) {
  const std::string rare_path = installed_rare_font();
  if (rare_path.empty()) GTEST_SKIP() << "no rare-ideograph font installed";
  FontOptions o;
  o.full_range_in_background = false;

  // Without the rare face: no glyphs for the rare characters.
  fake->rare_fonts = std::vector<std::string>{};
  init_ui_fonts(kRareName, o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  EXPECT_FALSE(rare_font_loaded());
  EXPECT_EQ(ui_font(15)->FindGlyphNoFallback(kRareA), nullptr);
  const ImFontGlyph plain = *ui_font(15)->FindGlyphNoFallback(U'王');
  const int glyphs_without = ui_font(15)->Glyphs.Size;

  // The first readable candidate is taken; only the two rare glyphs join each
  // size that draws names, and the common ones stay the CJK face's. The sizes
  // of the interface's own labels do without them.
  fake->rare_fonts = std::vector<std::string>{"/nonexistent/rare.ttf", rare_path};
  init_ui_fonts(kRareName, o);
  EXPECT_TRUE(rare_font_loaded());
  for (ImFont* font :
       {ui_font(kRecordDetailSize), ui_font(kBodySize), ui_font(kRecordNameSize, true)})
    for (char32_t c : {kRareA, kRareB})
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << static_cast<std::uint32_t>(c);
  for (ImFont* font : {ui_font(20), ui_font(24, true)})
    EXPECT_EQ(font->FindGlyphNoFallback(kRareA), nullptr);
  EXPECT_EQ(ui_font(15)->Glyphs.Size, glyphs_without + 2);
  const ImFontGlyph* wang = ui_font(15)->FindGlyphNoFallback(U'王');
  ASSERT_NE(wang, nullptr);
  EXPECT_EQ(wang->AdvanceX, plain.AdvanceX);
  EXPECT_EQ(wang->X1 - wang->X0, plain.X1 - plain.X0);
  EXPECT_EQ(wang->Y0, plain.Y0);

  // Text of common characters never reads the rare font, nor one with a
  // character the rare font is not for (an emoji).
  init_ui_fonts("王小明\xF0\x9F\x98\x80", o);
  EXPECT_FALSE(rare_font_loaded());
  // ... until a rare name arrives.
  note_text(kRareName);
  EXPECT_TRUE(swap_ui_fonts_if_ready());
  EXPECT_TRUE(rare_font_loaded());
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(kRareB), nullptr);
}

TEST_F(Fonts, StageDrawsFromTheFilesTheAtlasHolds) {
  const std::string rare_path = installed_rare_font();
  if (rare_path.empty()) GTEST_SKIP() << "no rare-ideograph font installed";
  fake->rare_fonts = std::vector<std::string>{rare_path};
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts(kRareName, o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  ASSERT_TRUE(rare_font_loaded());
  for (const ImFontConfig& cfg : ImGui::GetIO().Fonts->ConfigData)
    EXPECT_TRUE(is_shared_font_bytes(cfg.FontData));

  // The stage's regular, bold and rare faces: not one file read again.
  shutdown_stage_glyphs();
  const int reads = fake->calls["read_file"];
  EXPECT_EQ(stage_glyph_face(U'王', true), StageFace::Bold);
  EXPECT_EQ(stage_glyph_face(kRareA, true), StageFace::Rare);
  EXPECT_EQ(fake->calls["read_file"], reads);
  shutdown_stage_glyphs();
}

// However many rare ideographs a list holds, the interface keeps its CJK faces
// and fits the texture: all of Extension B (42,720), at the real sizes.
TEST_F(Fonts, AllOfExtensionBKeepsTheCjkFacesAndFitsTheTexture) {
  std::string text;
  for (char32_t c = 0x20000; c <= 0x2A6DF; ++c) {
    append_utf8(text, c);
    text += '\n';
  }
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "full range" : "first atlas");
    FontOptions o;
    o.full_range_in_background = false;
    o.full_range_now = background;
    o.max_texture_size = 8192;
    init_ui_fonts(std::string(kUiText), o);
    if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
    note_text(text);
    EXPECT_TRUE(swap_ui_fonts_if_ready());
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas->IsBuilt());
    EXPECT_LE(atlas->TexHeight, o.max_texture_size);
    EXPECT_TRUE(cjk_fonts_loaded());
    // Every size still draws the interface's own words from the CJK face
    // (ImGui's own font has no ideograph at all).
    for (ImFont* font : {ui_font(12), ui_font(12.5f), ui_font(15), ui_font(16), ui_font(20),
                         ui_font(16, true), ui_font(17, true), ui_font(24, true)})
      for (char32_t c : {U'抽', U'獎', U'名', U'單'})
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << font->FontSize;
    for (ImFont* font : atlas->Fonts) EXPECT_LT(font->Glyphs.Size, 0xFFFF);
    // The first names' rare glyphs are there when the rare face is.
    if (rare_font_loaded()) {
      EXPECT_NE(ui_font(15)->FindGlyphNoFallback(0x20000), nullptr);
    }
    shutdown_ui_fonts();
  }
}

// Names of other scripts draw their own letters, not missing-glyph boxes: in
// the panels (the sizes that draw names) and on the stage.
TEST_F(Fonts, LettersOfOtherScriptsHaveGlyphs) {
  struct Case {
    const char* script;
    const char* text;
  };
  const Case cases[] = {
      {"Latin with accents", "ÁàâãäåæçéèêëíïñóöøœšúüýÿĀăąćčďęěğıłńňőřśşťůűźżž"},
      {"Greek", "Ωμέγα ΆΈΉΊΌΎΏάίόύώϊϋΐΰ"},
      {"Cyrillic", "Жёлтый Щука ЇїЄєҐґЎў"},
      {"Vietnamese", "Nguyễn Thị Hương Đặng Phạm Trần Lê ưởừứựữổộ"},
      {"Mathematical letters", "𝔘𝔄𝔅"},
      {"Symbols", "€£¥₩₹№™←→★☆♪♫"},
  };
  std::string all;
  for (const Case& c : cases) all += c.text;
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts(all, o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  shutdown_stage_glyphs();
  for (const Case& c : cases) {
    const std::string_view text = c.text;
    for (std::size_t i = 0; i < text.size();) {
      const char32_t ch = decode_utf8(text, i);
      if (ch == U' ') continue;
      for (ImFont* font :
           {ui_font(kBodySize), ui_font(kRecordDetailSize), ui_font(kRecordNameSize, true)})
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(ch)), nullptr)
            << c.script << " U+" << std::hex << static_cast<std::uint32_t>(ch);
      for (bool bold : {false, true})
        EXPECT_TRUE(stage_font_has_glyph(ch, bold))
            << c.script << " on the stage, U+" << std::hex << static_cast<std::uint32_t>(ch);
    }
  }
  shutdown_stage_glyphs();
}

TEST_F(Fonts, RareFontThatIsNoFontKeepsTheCjkFaces) {
  test_support::TempDir dir("kv-rare-font-");
  const std::string bogus = dir.file("rare.ttf");
  ASSERT_TRUE(native_platform().write_file_flushed(bogus, std::string(4096, 'x')).ok());
  fake->rare_fonts = std::vector<std::string>{bogus};
  FontOptions o;
  o.full_range_in_background = false;
  init_ui_fonts(kRareName, o);
  if (!cjk_fonts_loaded()) GTEST_SKIP() << "no CJK font installed";
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  EXPECT_NE(ui_font(15)->FindGlyphNoFallback(U'王'), nullptr);
  EXPECT_EQ(ui_font(15)->FindGlyphNoFallback(kRareA), nullptr);
}

}  // namespace
}  // namespace kv
