/*
 * Checks the process-wide font store. shared_font_file keeps one copy of a file's bytes while any
 * FontFile holds it, and reads the file again once all holders have let go. A failed read is not
 * remembered, and system_font takes the first readable candidate the platform lists. SlowReads is
 * installed as the platform for each test, so every read the store makes is counted and slowed.
 * The last test checks which face of a font collection is chosen for each path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/font_store.h"
#include "test_support.h"

namespace kv {
namespace {

using test_support::TempDir;

// Counts the reads (from any thread: the real read, not the fake's call book)
// and makes each one slow enough for the threads of a test to overlap.
class SlowReads : public FakePlatform {
 public:
  // The pause makes threads that start together all ask while the first read is still going; the
  // bytes come from the native platform, so the files are real.
  FileRead read_file(const std::string& path, std::uint64_t limit) override {
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return native_platform().read_file(path, limit);
  }
  // Atomic because the thread test makes its reads on several threads at once.
  std::atomic<int> reads{0};
};

class FontStore : public ::testing::Test {
 protected:
  void SetUp() override { set_platform(&p); }
  // Cleared so that no later test reaches p after this fixture is destroyed.
  void TearDown() override { set_platform(nullptr); }
  SlowReads p;
  TempDir dir{"kv-font-store-test-"};
};

TEST_F(FontStore, OneCopyWhileHeldReadAgainAfter) {
  const std::string path = dir.file("face.ttf");
  ASSERT_TRUE(native_platform().write_file_flushed(path, std::string(5000, 'f')).ok());
  FontFile a = shared_font_file(path);
  FontFile b = shared_font_file(path);
  ASSERT_TRUE(a.bytes);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(p.reads, 1);
  EXPECT_TRUE(is_shared_font_bytes(a.bytes->data()));
  // Only the start of a shared copy is recognized, not a pointer into it.
  EXPECT_FALSE(is_shared_font_bytes(a.bytes->data() + 1));

  const void* data = a.bytes->data();
  a = {};
  EXPECT_TRUE(is_shared_font_bytes(data)) << "b still holds it";
  b = {};
  EXPECT_FALSE(is_shared_font_bytes(data));
  EXPECT_TRUE(shared_font_file(path).bytes);
  EXPECT_EQ(p.reads, 2);
}

TEST_F(FontStore, ThreadsAskingAtOnceShareOneRead) {
  const std::string path = dir.file("face.ttf");
  ASSERT_TRUE(native_platform().write_file_flushed(path, std::string(5000, 'f')).ok());
  std::vector<FontFile> got(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and got is not resized while they run.
  for (FontFile& f : got) threads.emplace_back([&f, &path] { f = shared_font_file(path); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(p.reads, 1);
  for (const FontFile& f : got) EXPECT_EQ(f.bytes, got[0].bytes);
}

TEST_F(FontStore, UnreadableFileIsTriedAgainAndTheNextCandidateTaken) {
  const std::string later = dir.file("later.ttf");
  EXPECT_FALSE(shared_font_file(later).bytes);
  ASSERT_TRUE(native_platform().write_file_flushed(later, "font").ok());
  ASSERT_TRUE(shared_font_file(later).bytes);
  EXPECT_EQ(*shared_font_file(later).bytes, "font");

  // The missing first candidate is skipped; with no candidates at all, no bytes are given.
  p.rare_fonts = std::vector<std::string>{dir.file("missing.ttf"), later};
  FontFile rare = system_font(FontRole::Rare);
  ASSERT_TRUE(rare.bytes);
  EXPECT_EQ(*rare.bytes, "font");
  p.rare_fonts = std::vector<std::string>{};
  EXPECT_FALSE(system_font(FontRole::Rare).bytes);
}

TEST_F(FontStore, OutOfMemoryWhileListingReachesTheCaller) {
  p.fonts_out_of_memory = true;
  EXPECT_THROW(system_font(FontRole::Regular), std::bad_alloc);
}

TEST(FontFaceIndex, TraditionalChineseFaceOfEachKnownFile) {
  const struct {
    const char* path;
    int face;
  } cases[] = {
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 3},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 3},
      {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 3},
      {"NotoSansCJK-Regular.ttc", 3},
      {"/usr/share/fonts/opentype/noto/NotoSansCJKtc-Regular.otf", 0},
      {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf", 0},
      {"C:\\Windows\\Fonts\\msjh.ttc", 0},
      {"C:\\Windows\\Fonts\\mingliub.ttc", 0},
      {"/fonts/NotoSansCJK-Regular.ttc/other.ttc", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(font_face_index(c.path), c.face) << c.path;
}

}  // namespace
}  // namespace kv
