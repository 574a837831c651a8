// Saving the data file in a real folder where symbolic links stand: at the
// temporary file's name (planted there to send the text elsewhere) and at the
// data file's own name (a data file kept elsewhere on purpose).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/data_file.h"
#include "model/model.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TempDir;
using test_support::write_bytes;

constexpr const char* kTempPrefix = "kv-model-links-";

SaveData with_winner(const std::string& winner) {
  SaveData d = default_save_data();
  d.records.push_back({"2024-05-01 12:00:00", d.lists[0].id, false, true, d.lists[0].name, "頭獎",
                       winner, 1, "獎品"});
  return d;
}

TEST(DataFileLinks, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("Korvane-Ruvella資料.dat");
  const std::string victim = dir.file("victim.txt");
  write_bytes(victim, "keep me");
  // A dangling link too: creating through it would make the file it names.
  for (const std::string& to : {victim, dir.file("made-through-link.txt")}) {
    fs::remove(dir.u8file("Korvane-Ruvella資料.tmp"));
    fs::create_symlink(to, fs::u8path(replace_extension(path, "tmp")));
    ASSERT_TRUE(write_data_file(with_winner("小明"), path).ok()) << to;
    EXPECT_EQ(read_bytes(victim), "keep me") << to;
    EXPECT_FALSE(fs::exists(dir.file("made-through-link.txt"))) << to;
    EXPECT_FALSE(fs::is_symlink(fs::u8path(path))) << to;
    const auto back = parse_data_file(read_bytes(fs::u8path(path)));
    ASSERT_TRUE(back) << to;
    ASSERT_EQ(back->records.size(), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::u8path(replace_extension(path, "tmp")))));
  }
}

TEST(DataFileLinks, ADataFileThatIsALinkKeepsBeingOne) {
  struct Case {
    const char* name;
    bool relative;     // the link names its target relative to its own folder
    bool two_links;    // a link to a link
    bool target_made;  // the target exists before the first save
  };
  const Case cases[] = {
      {"absolute", false, false, true},
      {"relative", true, false, true},
      {"chain", true, true, true},
      {"dangling", false, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir{kTempPrefix};
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "app");
    const fs::path target = dir.path() / "real" / "資料.dat";
    if (c.target_made) write_bytes(target, serialize_data(default_save_data()));
    const fs::path link = dir.path() / "app" / "Korvane-Ruvella資料.dat";
    fs::path first = c.relative ? fs::path("../real/資料.dat") : target;
    if (c.two_links) {
      fs::create_symlink(first, dir.path() / "app" / "middle.dat");
      first = "middle.dat";
    }
    fs::create_symlink(first, link);

    ASSERT_TRUE(write_data_file(with_winner("小明"), link.string()).ok()) << c.name;
    ASSERT_TRUE(write_data_file(with_winner("小華"), link.string()).ok()) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    const auto back = parse_data_file(read_bytes(target));
    ASSERT_TRUE(back) << c.name;
    ASSERT_EQ(back->records.size(), 1u) << c.name;
    EXPECT_EQ(back->records[0].winner, "小華") << c.name;
    // Replaced beside itself: no temporary file anywhere.
    EXPECT_FALSE(fs::exists(dir.path() / "real" / "資料.tmp")) << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "Korvane-Ruvella資料.tmp")) << c.name;
    EXPECT_EQ(load_data_file(link.string()).data.records.size(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace kv
