// The single-instance lock between copies of the program, and file names
// beyond ASCII, through the real system services.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/fake/child_process.h"
#include "platform/platform.h"

namespace kv {
namespace {

// A scratch folder under the system's temporary folder, named in UTF-8 with
// characters outside the ANSI code page.
class Scratch : public ::testing::Test {
 protected:
  // The process id and the test name in the folder name keep concurrent runs and tests apart; an
  // ASSERT failure here stops the test before its body runs.
  void SetUp() override {
    Platform& p = native_platform();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = p.temp_folder() + "/kv-抽獎-" + std::to_string(p.process_id()) + "-" + info->name();
    ASSERT_TRUE(p.create_directory(folder).ok());
  }
  // Removes the files left in the folder, then the folder itself; subfolders are not removed, so a
  // test that makes one must remove it itself.
  void TearDown() override {
    Platform& p = native_platform();
    if (auto names = p.list_directory(folder); names.ok())
      for (const auto& n : *names) p.remove_file(folder + "/" + n);
    p.remove_directory(folder);
  }
  std::string at(const std::string& name) const { return folder + "/" + name; }
  std::string folder;
};

using SingleInstance = Scratch;

TEST_F(SingleInstance, ASecondAcquireIsAlreadyHeldAndTheFileGoesWithTheHolder) {
  Platform& p = native_platform();
  const std::string lock = at("Korvane-Ruvella資料.lock");
  LockResult first = p.acquire_lock(lock);
  ASSERT_EQ(first.state, LockState::Held);
  ASSERT_TRUE(first.handle);
  EXPECT_TRUE(p.path_exists(lock));

  // A second acquire from the same process is refused, so the lock holds even within one process.
  LockResult second = p.acquire_lock(lock);
  EXPECT_EQ(second.state, LockState::AlreadyHeld);
  EXPECT_FALSE(second.handle);

  // Dropping the handle releases the lock and removes its file, so the third acquire succeeds.
  first.handle.reset();
  EXPECT_FALSE(p.path_exists(lock));
  LockResult third = p.acquire_lock(lock);
  EXPECT_EQ(third.state, LockState::Held);
}

TEST_F(SingleInstance, AKilledHolderFreesTheLock) {
  Platform& p = native_platform();
  const std::string lock = at("Korvane-Ruvella資料.lock");
  const std::string ready = at("ready");
  // Runs this same test program as the child, filtered to the disabled LockHolder test, and passes
  // it the lock path and a ready file through its environment.
  auto child = ChildProcess::start(p.executable_path(),
                                   {"--gtest_filter=LockHolder.DISABLED_HoldsTheLockUntilKilled",
                                    "--gtest_also_run_disabled_tests"},
                                   {{"KV_TEST_LOCK_PATH", lock}, {"KV_TEST_LOCK_READY", ready}});
  ASSERT_TRUE(child);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 20 ms, for at most 60 s, for the ready file, which the child writes only once it
  // holds the lock.
  while (!p.path_exists(ready) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(p.path_exists(ready)) << "the child never took the lock";

  // The child holds the lock at this point, so this acquire is refused.
  EXPECT_EQ(p.acquire_lock(lock).state, LockState::AlreadyHeld);
  child->kill();
  // The system releases what a dead process held; only a delete-on-close file
  // also vanishes with it.
  if (killed_holder_removes_lock_file()) {
    EXPECT_FALSE(p.path_exists(lock));
  }
  // Whether or not the file stayed behind, the lock can be taken again, and releasing it removes
  // the file.
  LockResult next = p.acquire_lock(lock);
  EXPECT_EQ(next.state, LockState::Held);
  next.handle.reset();
  EXPECT_FALSE(p.path_exists(lock));
}

// Run only as the child of the test above.
TEST(LockHolder, DISABLED_HoldsTheLockUntilKilled) {
  Platform& p = native_platform();
  const auto lock = p.env("KV_TEST_LOCK_PATH");
  const auto ready = p.env("KV_TEST_LOCK_READY");
  ASSERT_TRUE(lock && ready);
  LockResult held = p.acquire_lock(*lock);
  ASSERT_EQ(held.state, LockState::Held);
  ASSERT_TRUE(p.write_new_file(*ready, "1").ok());
  // Sleeps 120 s, past the parent's 60 s wait, so the child still holds the lock when the parent
  // kills it.
  std::this_thread::sleep_for(std::chrono::seconds(120));
}

using FileNames = Scratch;

// Each name goes through write, replace, read, timestamp, listing, move and removal. The replace
// uses up next.tmp and the removal deletes moved, so each round starts from the same folder
// contents.
TEST_F(FileNames, NamesBeyondAsciiSurviveEveryFileService) {
  Platform& p = native_platform();
  const char* names[] = {"Korvane-Ruvella資料.dat", "王小明 名單.csv", "𠮷野家.txt", "café ✓.xlsx"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = at(name);
    ASSERT_TRUE(p.write_new_file(path, "舊").ok());
    ASSERT_TRUE(p.write_file_flushed(at("next.tmp"), "新").ok());
    ASSERT_TRUE(p.replace_file(at("next.tmp"), path).ok());
    FileRead r = p.read_file(path, 100);
    ASSERT_TRUE(r.ok) << r.failure.error.message;
    EXPECT_EQ(r.bytes, "新");
    EXPECT_TRUE(p.file_local_mtime(path).has_value());
    auto listed = p.list_directory(folder);
    ASSERT_TRUE(listed.ok());
    EXPECT_NE(std::find(listed->begin(), listed->end(), std::string(name)), listed->end());
    ASSERT_TRUE(p.move_file(path, at("moved")).ok());
    EXPECT_FALSE(p.path_exists(path));
    ASSERT_TRUE(p.remove_file(at("moved")).ok());
  }
}

TEST_F(FileNames, UnreadablePathsSayWhy) {
  Platform& p = native_platform();
  ASSERT_TRUE(p.create_directory(at("子資料夾")).ok());
  EXPECT_EQ(p.read_file(at("沒有這個檔.txt"), 10).failure.kind, FileErrorKind::NotFound);
  // A missing parent folder is reported as NotFound, the same as a missing file.
  EXPECT_EQ(p.read_file(at("沒有/這個檔.txt"), 10).failure.kind, FileErrorKind::NotFound);
  EXPECT_EQ(p.read_file(at("子資料夾"), 10).failure.kind, FileErrorKind::NotRegular);
  EXPECT_TRUE(p.is_directory(at("子資料夾")));
  EXPECT_FALSE(p.create_new_directory(at("子資料夾")).ok());
  EXPECT_FALSE(p.remove_file(at("沒有這個檔.txt")).ok());
  // Removed here because TearDown removes only files.
  EXPECT_TRUE(p.remove_directory(at("子資料夾")).ok());
}

TEST(Utf8Paths, JoinAndSplitKeepTheText) {
  const std::string folder = "資料夾/𠮷野 家";
  const std::filesystem::path joined =
      path_from_utf8(folder) / path_from_utf8("Korvane-Ruvella資料.dat");
  // The parent of the joined path converts back to the same text as the folder does through the
  // same two conversions.
  EXPECT_EQ(path_to_utf8(joined.parent_path()), path_to_utf8(path_from_utf8(folder)));
  EXPECT_EQ(path_to_utf8(joined.filename()), "Korvane-Ruvella資料.dat");
  EXPECT_EQ(path_to_utf8(joined.stem()), "Korvane-Ruvella資料");
}

}  // namespace
}  // namespace kv
