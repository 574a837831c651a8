// The compound file (the container of xls workbooks): header, sector tables,
// directory and the streams a workbook reader asks for.
#include "fuzz_target.h"
#include "import/cfb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto cf = kv::CompoundFile::open(kv::fuzz::bytes_of(data, size));
  if (!cf) return 0;
  for (const char* name : {"Workbook", "Book", "EncryptionInfo"}) {
    const bool has = cf->has_stream(name);
    auto stream = cf->read_stream(name, 16u << 20);
    if (stream.ok() && !has) kv::fuzz::property_failed("a stream read that is not there");
  }
  return 0;
}
