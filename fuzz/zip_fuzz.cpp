// The zip container: the central directory, then every member inflated (whole
// and in pieces) under a cap, as the workbook readers use it.
#include <string>

#include "fuzz_target.h"
#include "import/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kCap = 1u << 20;
  auto zip = kv::ZipArchive::open(kv::fuzz::bytes_of(data, size));
  if (!zip) return 0;
  std::size_t n = 0;
  for (const kv::ZipMember& m : zip->members()) {
    if (++n > 16) break;  // a directory of thousands says nothing new per member
    auto whole = zip->read(m, kCap);
    std::uint64_t streamed = 0;
    const kv::Status s = zip->read_stream(m, kCap, [&](std::string_view piece) {
      streamed += piece.size();
      return true;
    });
    // Both ways inflate the same bytes and check the same checksum.
    if (whole.ok() != s.ok()) kv::fuzz::property_failed("read and read_stream disagree");
    if (whole && whole->size() != streamed) kv::fuzz::property_failed("streamed size differs");
    (void)zip->find(m.name);
  }
  return 0;
}
