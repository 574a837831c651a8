// The ods reader from bytes to the sheets' import text.
#include "fuzz_target.h"
#include "import/sheet_text.h"
#include "import/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto book = kv::read_ods_workbook(kv::fuzz::bytes_of(data, size));
  if (book) (void)kv::workbook_sheets(*book);
  return 0;
}
