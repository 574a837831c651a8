// Import sources on Windows only: what the system does differently there. A
// file that another program holds open without sharing (as Excel holds its
// workbook) and a folder handed over as a file, in a folder whose name is
// Chinese (outside the narrow code page).
#include <windows.h>
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <chrono>
#include <thread>

#include "import/import_source.h"
#include "platform/fake/child_process.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "test_support.h"

namespace kv {
namespace {

class ImportOnWindows : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const {
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
  }
  void SetUp() override { ASSERT_TRUE(native_platform().create_directory(folder).ok()); }

  // Another process opens `path` without sharing, as Excel does, and keeps
  // it open until the returned process is killed.
  std::unique_ptr<ChildProcess> hold_open(const std::string& path) {
    Platform& p = native_platform();
    const std::string ready = at("ready");
    p.remove_file(ready);
    auto child = ChildProcess::start(p.executable_path(),
                                     {"--gtest_filter=FileHolder.DISABLED_HoldsTheFileUntilKilled",
                                      "--gtest_also_run_disabled_tests"},
                                     {{"KV_TEST_HOLD_PATH", path}, {"KV_TEST_HOLD_READY", ready}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child && !p.path_exists(ready) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!p.path_exists(ready)) return nullptr;
    return child;
  }

  test_support::TempDir dir{"kv_impwin_"};
  std::string folder = dir.u8file("抽獎 名單");
};

TEST_F(ImportOnWindows, AFileHeldOpenByAnotherProgramSaysSo) {
  Platform& p = native_platform();
  const std::string book = at("名單.xlsx");
  const std::string text = at("名單.csv");
  ASSERT_TRUE(p.write_new_file(book, "PK").ok());
  ASSERT_TRUE(p.write_new_file(text, "王小明\n").ok());

  auto book_holder = hold_open(book);
  ASSERT_TRUE(book_holder) << "the other process never opened the workbook";
  EXPECT_EQ(read_import_source(book).notice,
            "「名單.xlsx」正被別的程式鎖住，請先關掉 Excel 再匯入");
  book_holder->kill();

  auto text_holder = hold_open(text);
  ASSERT_TRUE(text_holder) << "the other process never opened the text file";
  const auto held = read_import_source(text);
  EXPECT_FALSE(held.ok());
  EXPECT_EQ(held.notice.rfind("「名單.csv」讀不到：", 0), 0u) << held.notice;
  text_holder->kill();

  // Once the other program lets go, the same file imports.
  const auto freed = read_import_source(text);
  ASSERT_TRUE(freed.ok()) << freed.notice;
  EXPECT_EQ(freed.source->text, "王小明\n");
}

TEST_F(ImportOnWindows, AFolderGivenAsAFile) {
  Platform& p = native_platform();
  // Windows refuses to open a folder as a file (access denied), where POSIX
  // opens it and fails the read: both must end in the folder notices.
  ASSERT_TRUE(p.create_directory(at("名單.csv")).ok());
  ASSERT_TRUE(p.create_directory(at("名單.xlsx")).ok());
  EXPECT_EQ(read_import_source(at("名單.csv")).notice,
            "拖進來的是資料夾，請拖文字檔（.txt 或 .csv）");
  EXPECT_EQ(read_import_source(at("名單.xlsx")).notice, "「名單.xlsx」讀不到：不是一般檔案");
}

// Run only as the child of the test above.
TEST(FileHolder, DISABLED_HoldsTheFileUntilKilled) {
  Platform& p = native_platform();
  const auto path = p.env("KV_TEST_HOLD_PATH");
  const auto ready = p.env("KV_TEST_HOLD_READY");
  ASSERT_TRUE(path && ready);
  HANDLE h = CreateFileW(widen(*path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(p.write_new_file(*ready, "1").ok());
  std::this_thread::sleep_for(std::chrono::seconds(120));
  CloseHandle(h);
}

}  // namespace
}  // namespace kv
