// The clipboard text as the program takes it: cut at a zero and at a count of
// UTF-16 units, and read through SDL's clipboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/clipboard.h"

namespace kv {
namespace {

TEST(ClipboardText, CutAtZeroAndAtTheUnitLimit) {
  using namespace std::string_literals;
  struct Case {
    std::string in;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"王小明\n李四", 100, "王小明\n李四"},
      {"王小明\0李四"s, 100, "王小明"},                   // the first zero ends the text
      {"甲乙丙丁", 3, "甲乙丙"},                          // one unit per BMP character
      {"甲𠮷乙", 3, "甲𠮷"},                              // a surrogate pair is two units
      {"甲𠮷乙", 2, "甲\uFFFD"},                          // half a pair is no character
      {"ab\xFF\xC0\x80z", 100, "ab\uFFFD\uFFFD\uFFFDz"},  // ill-formed bytes
      {"\xED\xA0\x80", 100, "\uFFFD\uFFFD\uFFFD"},        // an encoded surrogate
      {"abc", 0, ""},
      {"", 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(limit_clipboard_text(c.in, c.max), c.want) << c.in;
}

TEST(ClipboardText, ReadsSdlClipboardOnlyWithItsVideoSubsystem) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_FALSE(native_platform().clipboard_text(100).ok());

  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_EQ(SDL_SetClipboardText("王小明\n李四、𠮷野"), 0);
  Result<std::string> all = native_platform().clipboard_text(8'000'000);
  ASSERT_TRUE(all.ok()) << all.error().message;
  EXPECT_EQ(*all, "王小明\n李四、𠮷野");
  Result<std::string> cut = native_platform().clipboard_text(7);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(*cut, "王小明\n李四、");

  ASSERT_EQ(SDL_SetClipboardText(""), 0);
  Result<std::string> none = native_platform().clipboard_text(100);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, "");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace kv
