// Import sources on POSIX systems only: a named pipe, which Windows has no
// counterpart of in the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "import/import_source.h"
#include "test_support.h"

namespace kv {
namespace {

TEST(ImportTextFile, APipeIsRefusedWithoutBlocking) {
  test_support::TempDir tmp{"kv_impposix_"};
  const std::string fifo = tmp.file("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading would wait for a writer.
  auto r = read_import_source(fifo, WorkbookReaders{});
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.notice, "「pipe.csv」讀不到：不是一般檔案");
}

}  // namespace
}  // namespace kv
