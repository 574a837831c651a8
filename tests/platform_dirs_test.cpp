// Folder services: exclusive creation, listing and removal, none of which may
// follow a symbolic link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder holding a directory "outside" with a file "keep", a plain file
// "file" and a directory symbolic link "link" to "outside", so every service meets a real folder,
// a file and a link side by side.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "keep") << "x";
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "outside", root / "link");
  }
  std::string at(const char* name) const { return (root / name).string(); }

  // The test's name in the folder name keeps tests apart; dir is declared before root, so root
  // binds to a path that is already built.
  test_support::TempDir dir{std::string("kv_dirs_") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_"};
  const fs::path& root = dir.path();
};

TEST_F(Folders, CreateNewDirectoryRefusesAnythingInTheWay) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Only a fresh name whose parent exists succeeds; missing parents are not made.
  const Case cases[] = {{"fresh", true},
                        {"outside", false},
                        {"file", false},
                        {"link", false},
                        {"no/such/parent", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform().create_new_directory(at(c.name)).ok(), c.ok) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(root / "fresh"));
  // The failed creation left the link as a link rather than replacing it.
  EXPECT_TRUE(fs::is_symlink(root / "link"));
}

TEST_F(Folders, ListDirectoryGivesTheNamesButNeverThroughALink) {
  auto names = platform().list_directory(root.string());
  ASSERT_TRUE(names.ok()) << names.error().message;
  // Sorted because the listing order is not fixed; the link shows only as its own name, and
  // nothing inside it is listed.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"file", "link", "outside"}));

  auto empty = platform().list_directory(at("outside/none"));
  EXPECT_FALSE(empty.ok());
  EXPECT_FALSE(platform().list_directory(at("link")).ok());
  EXPECT_FALSE(platform().list_directory(at("file")).ok());
  // An existing empty folder succeeds with no names, unlike the missing path above, which fails.
  fs::create_directory(root / "empty");
  auto none = platform().list_directory(at("empty"));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST_F(Folders, RemoveDirectoryOnlyTakesAnEmptyRealFolder) {
  EXPECT_FALSE(platform().remove_directory(at("outside")).ok());  // not empty
  EXPECT_FALSE(platform().remove_directory(at("link")).ok());     // a link, not followed
  EXPECT_FALSE(platform().remove_directory(at("file")).ok());
  EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
  // A link removed as a file leaves what it points at.
  EXPECT_TRUE(platform().remove_file(at("link")).ok());
  EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
  fs::create_directory(root / "empty");
  EXPECT_TRUE(platform().remove_directory(at("empty")).ok());
  EXPECT_FALSE(fs::exists(root / "empty"));
}

}  // namespace
}  // namespace kv
