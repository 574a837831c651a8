/*
 * Tests the theme choice, which is read at startup from the KV_THEME variable or from
 * KorvaneUI/theme.json in the app data folder and written back to that file. ScopedFakePlatform
 * supplies the environment, app data path, executable path, process id and operations made to
 * fail; TempDir gives each test a real folder. The program's entry in the file is keyed by
 * program_key_from_path of the executable, so exe_path ending in Korvane-Ruvella makes that the
 * key read and written. Writes go through a temporary file named after the process id, then a
 * replace.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kv_theme/theme.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-theme-test-";

// Surrounding blanks and one '+' are accepted. A minus, trailing text, a decimal point, an empty
// or sign-only string, a value one past the largest 64-bit unsigned number, and a leading invalid
// byte all give nothing.
TEST(ThemeIndex, ParsesPlainUnsignedNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"3", 3},
      {" 3 ", 3},
      {"+3", 3},
      {"\xE3\x80\x80"
       "2\t",
       2},
      {"-1", {}},
      {"3x", {}},
      {"", {}},
      {"+", {}},
      {"++3", {}},
      {"3.0", {}},
      {"18446744073709551616", {}},
      {"\xFF"
       "3",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_theme_index(c.text), c.want) << c.text;
}

TEST(ThemeIndex, EnvironmentValueAndFallbacks) {
  ScopedFakePlatform fake;
  TempDir dir{kTempPrefix};
  fake->app_data = dir.str();
  fake->exe_path = "/opt/x/Korvane-Ruvella";
  fake->env_values["KV_THEME"] = " 2 ";
  EXPECT_EQ(startup_theme_index(), 2u);
  fake->env_values["KV_THEME"] = "abc";  // ignored: the theme file decides, here absent
  // "abc" is not a number and no theme file exists yet, so the fallback is 4, the index
  // theme_choices lists first.
  EXPECT_EQ(startup_theme_index(), 4u);

  fs::create_directories(fs::path(dir.str()) / "KorvaneUI");
  ASSERT_TRUE(
      native_platform()
          .write_file_flushed(dir.file("KorvaneUI/theme.json"), "{\n \"Korvane-Ruvella\": -3\n}")
          .ok());
  // KV_THEME still holds the unparsable "abc", so the file decides, and its entry of -3 yields
  // index 0.
  EXPECT_EQ(startup_theme_index(), 0u);

  register_extra_theme();
  set_current_theme(9);
  EXPECT_EQ(current_theme().name, "喜慶紅");
}

TEST(ThemeChoices, ExtraThemeFirstThenTheSharedOnes) {
  register_extra_theme();
  std::vector<std::string> names;
  for (const auto& [index, theme] : theme_choices()) names.push_back(theme->name);
  EXPECT_EQ(names, (std::vector<std::string>{"喜慶紅", "深色", "米色", "淺藍", "淺灰"}));
  // The extra theme comes first in the list, at index 4, which matches the fallback above.
  EXPECT_EQ(theme_choices().front().first, 4u);
  EXPECT_TRUE(festive_theme().dark);
  EXPECT_FALSE(builtin_theme(1).dark);
  EXPECT_EQ(festive_theme().colours[1].r, 0x46);
}

// As the cases show, every trailing (便攜版) is removed, then one trailing (試用版), so a (便攜版) in front
// of (試用版) stays. An empty result, an empty path or a path ending in a slash gives "app".
TEST(ProgramKey, StripsExtensionAndEditionSuffixes) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/a/Korvane-Ruvella", "Korvane-Ruvella"},
      {"C:/x/Korvane-Ruvella.exe", "Korvane-Ruvella"},
      {"/a/抽獎(便攜版)(便攜版).exe", "抽獎"},
      {"/a/抽獎(試用版)(便攜版).exe", "抽獎"},
      {"/a/抽獎(便攜版)(試用版).exe", "抽獎(便攜版)"},
      {"/a/(便攜版).exe", "app"},
      {"", "app"},
      {"/a/b/", "app"},
  };
  for (const auto& c : cases) EXPECT_EQ(program_key_from_path(c.path), c.want) << c.path;
}

// Only integer values are kept. A nested object yields its inner pair, a string value is skipped,
// 2.5 keeps its integer part, and a later duplicate replaces the earlier one at the end. An
// escaped character is kept without its backslash, so "\n" reads as "n". A bare minus, an
// overflowing value or an unclosed string gives nothing.
TEST(ThemeFile, TolerantScanOfPairs) {
  struct Case {
    const char* text;
    std::vector<ThemeFileEntry> want;
  };
  const Case cases[] = {
      {"{\n \"a\": 1,\n \"b\": -2\n}", {{"a", 1}, {"b", -2}}},
      {"{\"a\":1, \"b\":2, \"a\":3}", {{"b", 2}, {"a", 3}}},  // a later duplicate moves to the end
      {"// note\n{\"x\": {\"y\": 7}, \"s\": \"str\", \"v\": 2.5}", {{"y", 7}, {"v", 2}}},
      {"{\"name\": \"k\": 5}", {{"k", 5}}},  // a string value followed by a number is a pair
      {"{\"q\\\"\\\\\": 4}", {{"q\"\\", 4}}},
      {"{\"n\\n\": 1}", {{"nn", 1}}},
      {"{\"a\": -}", {}},
      {"{\"a\": 99999999999999999999}", {}},
      {"{\"a\" : \xE3\x80\x80 6}", {{"a", 6}}},
      {"{\"open: 1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_theme_file(c.text), c.want) << c.text;
}

TEST(ThemeFile, TextRoundTripsEscapedKeys) {
  std::vector<ThemeFileEntry> entries = {{"other", 1}, {"we\"ird\\key", -5}, {"中文", 3}};
  // One pair per line, indented one space, with quotes and backslashes in keys escaped, so parsing
  // the text gives the entries back.
  std::string text = theme_file_text(entries);
  EXPECT_EQ(text, "{\n \"other\": 1,\n \"we\\\"ird\\\\key\": -5,\n \"中文\": 3\n}");
  EXPECT_EQ(parse_theme_file(text), entries);
}

class ThemeFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    fake->app_data = dir.str();
    fake->exe_path = "/opt/x/Korvane-Ruvella";
    // nullopt unsets KV_THEME, so each test starts with the file deciding and writes allowed.
    fake->env_values["KV_THEME"] = std::nullopt;
  }
  std::string path() const { return dir.file("KorvaneUI/theme.json"); }
  std::string contents() { return native_platform().read_file(path(), 1 << 20).bytes; }

  ScopedFakePlatform fake;
  TempDir dir{kTempPrefix};
};

TEST_F(ThemeFileWrite, KeepsOtherProgramsEntriesAndPutsOursLast) {
  fs::create_directories(fs::path(dir.str()) / "KorvaneUI");
  ASSERT_TRUE(native_platform()
                  .write_file_flushed(path(), "{\n \"other\": 1,\n \"Korvane-Ruvella\": 2\n}")
                  .ok());
  // The value 2 becomes 3. The other program's entry stays ahead, and ours is written last.
  write_theme_choice(3);
  EXPECT_EQ(contents(), "{\n \"other\": 1,\n \"Korvane-Ruvella\": 3\n}");
  // No temporary file is left behind after a successful write.
  EXPECT_FALSE(fs::exists(path() + "." + std::to_string(fake->process_id()) + ".tmp"));
}

TEST_F(ThemeFileWrite, CreatesTheFolderWhenMissing) {
  write_theme_choice(1);
  EXPECT_EQ(contents(), "{\n \"Korvane-Ruvella\": 1\n}");
}

TEST_F(ThemeFileWrite, NeverOverwritesAFileItCouldNotRead) {
  fs::create_directories(fs::path(dir.str()) / "KorvaneUI");
  // F5 starts no character, even with continuation bytes after it.
  const std::string f5 = "{\"other\": 1, \"\xF5\x80\x80\": 2}";
  ASSERT_TRUE(native_platform().write_file_flushed(path(), f5).ok());
  // The file cannot be read as valid UTF-8, so it is left byte for byte as it was instead of being
  // rewritten.
  write_theme_choice(3);
  EXPECT_EQ(contents(), f5);

  const std::string bad = "{\"other\": 1, \"\xFF\xFE\": 2}";
  ASSERT_TRUE(native_platform().write_file_flushed(path(), bad).ok());
  write_theme_choice(3);
  EXPECT_EQ(contents(), bad);

  // When reading the existing file fails, nothing is written either.
  fake->failing = {"read_file"};
  write_theme_choice(3);
  fake->failing.clear();
  EXPECT_EQ(contents(), bad);
}

TEST_F(ThemeFileWrite, NothingWrittenWhileKvThemeIsSetOrOnAFailedWrite) {
  // While KV_THEME is set, a choice is not saved, and no file is created.
  fake->env_values["KV_THEME"] = "2";
  write_theme_choice(1);
  EXPECT_FALSE(fs::exists(path()));

  fake->env_values["KV_THEME"] = std::nullopt;
  fs::create_directories(fs::path(dir.str()) / "KorvaneUI");
  ASSERT_TRUE(native_platform().write_file_flushed(path(), "{\n \"other\": 1\n}").ok());
  // When the replace fails, the old contents survive and the temporary file is removed.
  fake->failing = {"replace_file"};
  write_theme_choice(1);
  EXPECT_EQ(contents(), "{\n \"other\": 1\n}");
  EXPECT_FALSE(fs::exists(path() + "." + std::to_string(fake->process_id()) + ".tmp"));
}

}  // namespace
}  // namespace kv
