/*
 * Checks the native platform's file services, its two random sources, and the fake platform that
 * tests swap in. Each file test makes its own temporary folder and names its files with dir.file.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "test_support.h"

namespace kv {
namespace {

using test_support::TempDir;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-platform-test-";

TEST(PlatformFiles, ReadsRegularFilesWithinTheLimitOnly) {
  TempDir dir{kTempPrefix};
  Platform& p = native_platform();
  ASSERT_TRUE(p.write_file_flushed(dir.file("a.txt"), "hello").ok());

  FileRead r = p.read_file(dir.file("a.txt"), 5);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "hello");

  // A limit equal to the file's size is enough: the 5-byte file reads with limit 5, while limit 4
  // gives TooLarge.
  EXPECT_EQ(p.read_file(dir.file("a.txt"), 4).failure.kind, FileErrorKind::TooLarge);
  EXPECT_EQ(p.read_file(dir.file("missing"), 10).failure.kind, FileErrorKind::NotFound);
  // An empty name gives a path that is not a regular file.
  EXPECT_EQ(p.read_file(dir.file(""), 10).failure.kind, FileErrorKind::NotRegular);
}

TEST(PlatformFiles, ViewsRegularFilesWithinTheLimitOnly) {
  TempDir dir{kTempPrefix};
  Platform& p = native_platform();
  const std::string bytes(70000, 'v');
  ASSERT_TRUE(p.write_file_flushed(dir.file("a.ttf"), bytes).ok());
  ASSERT_TRUE(p.write_file_flushed(dir.file("empty.ttf"), "").ok());

  auto view = p.view_file(dir.file("a.ttf"), bytes.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(*view, bytes);
  // Pages given back come again from the file.
  p.trim_memory();
  EXPECT_EQ(*view, bytes);

  // An empty file gives an empty view, not a failure; a limit one byte short of the size fails
  // like a missing file.
  auto empty = p.view_file(dir.file("empty.ttf"), 10);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(p.view_file(dir.file("a.ttf"), bytes.size() - 1));
  EXPECT_FALSE(p.view_file(dir.file("missing"), 10));
  EXPECT_FALSE(p.view_file(dir.file(""), 10));
}

TEST(PlatformFiles, ReplaceAndExclusiveWritesAndMoves) {
  TempDir dir{kTempPrefix};
  Platform& p = native_platform();
  ASSERT_TRUE(p.write_file_flushed(dir.file("t.tmp"), "new").ok());
  ASSERT_TRUE(p.write_file_flushed(dir.file("d.dat"), "old").ok());
  // Replace puts the temporary file's bytes under the old name, and the temporary name is gone.
  ASSERT_TRUE(p.replace_file(dir.file("t.tmp"), dir.file("d.dat")).ok());
  EXPECT_FALSE(p.path_exists(dir.file("t.tmp")));
  EXPECT_EQ(p.read_file(dir.file("d.dat"), 100).bytes, "new");

  // write_new_file refuses an existing name and leaves its bytes as they were.
  EXPECT_FALSE(p.write_new_file(dir.file("d.dat"), "x").ok());
  EXPECT_EQ(p.read_file(dir.file("d.dat"), 100).bytes, "new");

  ASSERT_TRUE(p.write_new_file(dir.file("b.dat"), "b").ok());
  // Unlike replace_file, move_file refuses an existing target, so d.dat keeps "new".
  EXPECT_FALSE(p.move_file(dir.file("b.dat"), dir.file("d.dat")).ok());
  EXPECT_EQ(p.read_file(dir.file("d.dat"), 100).bytes, "new");
  ASSERT_TRUE(p.move_file(dir.file("b.dat"), dir.file("c.dat")).ok());
  EXPECT_FALSE(p.path_exists(dir.file("b.dat")));
  EXPECT_EQ(p.read_file(dir.file("c.dat"), 100).bytes, "b");
}

TEST(PlatformRandom, BothSourcesGiveBytes) {
  Platform& p = native_platform();
  std::uint64_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(p.system_random(&a, sizeof a));
  ASSERT_TRUE(p.system_random(&b, sizeof b));
  ASSERT_TRUE(p.second_random(&c, sizeof c));
  // Two 64-bit draws matching by chance is negligible; second_random is only checked to give
  // bytes.
  EXPECT_NE(a, b);
}

TEST(FakePlatform, FailsOnlyTheNamedServicesAndRestoresTheRealOne) {
  {
    ScopedFakePlatform fake;
    // Only the named service fails; system_random still works, and each call is counted by name.
    fake->failing = {"write_file_flushed"};
    EXPECT_EQ(&platform(), &fake.fake);
    EXPECT_FALSE(platform().write_file_flushed("/nonexistent-dir/x", "x").ok());
    std::uint64_t v = 0;
    EXPECT_TRUE(platform().system_random(&v, sizeof v));
    EXPECT_EQ(fake->calls["write_file_flushed"], 1);
  }
  // Leaving the scope puts the native platform back.
  EXPECT_EQ(&platform(), &native_platform());
}

}  // namespace
}  // namespace kv
