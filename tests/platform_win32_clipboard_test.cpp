// The Windows clipboard as the program reads it: cut at the first zero, at the
// unit limit, and never past the end of the block another program put there.
// (Wine, like some versions of Windows, writes a zero into the last unit of a
// text block when it is set, so a block without one cannot be made here.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace kv {
namespace {

// Puts `units` on the clipboard exactly as given: no zero is added.
bool put_block(const std::wstring& units) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, units.size() * sizeof(wchar_t));
  if (!block) return false;
  std::memcpy(GlobalLock(block), units.data(), units.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!ok) GlobalFree(block);
  CloseClipboard();
  return ok;
}

TEST(Win32Clipboard, ReadsNoFurtherThanTheBlock) {
  struct Case {
    const char* what;
    std::wstring block;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"a whole block", std::wstring(L"\u738B\u5C0F\u660E\0", 4), 8'000'000, "王小明"},
      {"a zero inside ends the text", std::wstring(L"\u7532\u4E59\0\u4E19", 4), 8'000'000, "甲乙"},
      {"the unit limit", L"\u7532\u4E59\u4E19\u4E01", 3, "甲乙丙"},
      {"half a surrogate pair at the limit", L"\u7532\U00020BB7", 2, "甲\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(put_block(c.block));
    Result<std::string> got = native_platform().clipboard_text(c.max);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), c.want);
  }
}

}  // namespace
}  // namespace kv
