// The open and save dialogs on Linux: zenity's arguments, how its answers are
// read (a path, a cancel, no zenity, no display), and one run of a stand-in
// zenity through the real child process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "scoped_env.h"
#include "test_support.h"

namespace kv {
namespace {

using Args = std::vector<std::string>;
using test_support::ScopedEnv;

// A platform whose zenity gives `answer` and keeps the arguments it was run with.
struct FakeZenity {
  Result<ChildEnd> answer = ChildEnd{};
  std::vector<Args> runs;
  PosixInterfacePlatform platform{[this](const Args& args) {
    runs.push_back(args);
    return answer;
  }};
};

const std::vector<FileFilter> kListFilters = {FileFilter{"名單", {"xlsx", "csv"}},
                                              FileFilter{"全部檔案", {"*"}}};
const std::vector<FileFilter> kCsvFilter = {FileFilter{"CSV（Excel 可開）", {"csv"}}};

TEST(ZenityDialogs, OpenAndSaveAskZenityWithTitlesFiltersAndTheSuggestedFile) {
  ScopedEnv home("HOME", "/home/使用者");
  FakeZenity z;
  z.answer = ChildEnd{1, "", ""};
  ASSERT_TRUE(z.platform.open_file_dialog("", kListFilters).ok());
  ASSERT_TRUE(z.platform.open_file_dialog("匯入名單", kListFilters).ok());
  ASSERT_TRUE(z.platform.save_file_dialog("匯出 CSV", "中獎紀錄_20250307.csv", kCsvFilter).ok());
  const std::string list_filter = "--file-filter=名單 | *.[xX][lL][sS][xX] *.[cC][sS][vV]";
  const std::string all_filter = "--file-filter=全部檔案 | *";
  const std::vector<Args> want = {
      // No title: the system's own.
      {"--file-selection", list_filter, all_filter},
      {"--file-selection", "--title", "匯入名單", list_filter, all_filter},
      // Nothing chosen yet in this run: the home folder.
      {"--file-selection", "--save", "--confirm-overwrite", "--title", "匯出 CSV",
       "--filename=/home/使用者/中獎紀錄_20250307.csv",
       "--file-filter=CSV（Excel 可開） | *.[cC][sS][vV]"},
  };
  EXPECT_EQ(z.runs, want);

  // The next save starts in the folder of the file last chosen.
  z.answer = ChildEnd{0, "/srv/尾牙 2025/名單.xlsx\n", ""};
  ASSERT_TRUE(z.platform.open_file_dialog("", kListFilters).ok());
  ASSERT_TRUE(z.platform.save_file_dialog("匯出 CSV", "a.csv", kCsvFilter).ok());
  EXPECT_EQ(z.runs.back().at(5), "--filename=/srv/尾牙 2025/a.csv");
}

TEST(ZenityDialogs, AnswersBecomeAPathACancelOrAReason) {
  struct Case {
    const char* what;
    Result<ChildEnd> end;
    std::optional<std::string> path;  // when a dialog was shown
    const char* reason;               // part of the error when none was
  };
  const Case cases[] = {
      {"chosen", ChildEnd{0, "/home/甲/尾牙 名單 (2).xlsx\n", ""}, "/home/甲/尾牙 名單 (2).xlsx",
       nullptr},
      {"GTK's warnings beside the path",
       ChildEnd{0, "/tmp/a b.csv\n", "Gtk-Message: GtkDialog mapped without a transient parent."},
       "/tmp/a b.csv", nullptr},
      {"cancelled", ChildEnd{1, "", ""}, std::nullopt, nullptr},
      {"no zenity", Error{"zenity", ENOENT}, std::nullopt, "找不到檔案對話框（zenity"},
      {"no display", Error{"沒有可以顯示對話框的螢幕", 0}, std::nullopt, "打不開"},
      {"GTK without a display", ChildEnd{1, "", "Gtk-WARNING **: cannot open display: :9"},
       std::nullopt, "打不開"},
      {"zenity's own failure", ChildEnd{255, "", ""}, std::nullopt, "結束碼 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool save : {false, true}) {
      FakeZenity z;
      z.answer = c.end;
      const FileChoice got = save ? z.platform.save_file_dialog("匯出 CSV", "a.csv", kCsvFilter)
                                  : z.platform.open_file_dialog("", kListFilters);
      if (c.reason) {
        ASSERT_FALSE(got.ok());
        EXPECT_NE(got.error().message.find(c.reason), std::string::npos) << got.error().message;
      } else {
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(*got, c.path);
      }
    }
  }
}

// The real child process: a stand-in zenity on PATH prints a path with
// Chinese and spaces on its standard output and noise on its standard error,
// and writes down its arguments; with no zenity on PATH the dialog says so.
TEST(ZenityDialogs, TheChildProcessIsRunWithoutAShell) {
  test_support::TempDir dir("kv_zenity_");
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directory(bin);
  const std::string args_file = (dir.path() / "args").string();
  {
    std::ofstream script(bin / "zenity");
    script << "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
           << args_file
           << "'\n"
              "echo 'Gtk-Message: mapped without a transient parent' >&2\n"
              "printf '%s\\n' '/tmp/尾牙 名單/甲 乙.xlsx'\n";
  }
  std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
  ScopedEnv display("DISPLAY", ":250");
  PosixInterfacePlatform platform;
  {
    ScopedEnv path("PATH", bin.string());
    const FileChoice got = platform.open_file_dialog("", {FileFilter{"名單", {"txt"}}});
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(*got, std::optional<std::string>("/tmp/尾牙 名單/甲 乙.xlsx"));
  }
  std::ifstream in(args_file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (Args{"--file-selection", "--file-filter=名單 | *.[tT][xX][tT]"}));

  ScopedEnv path("PATH", (dir.path() / "nothing").string());
  const FileChoice missing = platform.save_file_dialog("匯出 CSV", "a.csv", kCsvFilter);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace
}  // namespace kv
