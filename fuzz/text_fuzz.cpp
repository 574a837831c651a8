// A dropped text file: bytes decoded to text, its shape guessed, cut into a
// table, its header found and its entries extracted under options taken from
// the input's first bytes.
#include <optional>
#include <string>

#include "fuzz_target.h"
#include "import/table.h"
#include "import/text_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = kv::fuzz::bytes_of(data, size);
  (void)kv::decode_utf16(bytes, size % 2 == 0);
  const std::optional<std::string> text = kv::decode_text_bytes(bytes);
  if (!text) return 0;

  kv::ImportOptions options;
  options.shape = kv::guess_text_shape(*text);
  // Missing leading bytes count as zero. For example, b0 = 0x9B gives column 3, sets bit 8 and
  // gives second_column (0x9B >> 4) & 7 = 1.
  const unsigned char b0 = size > 0 ? data[0] : 0, b1 = size > 1 ? data[1] : 0;
  options.column = b0 & 7;
  if (b0 & 8) options.second_column = (b0 >> 4) & 7;
  // The low two bits of b1 give 0 to 3 skipped rows, and bit 4 switches dedupe on.
  options.skip_rows = b1 & 3;
  options.dedupe = (b1 & 4) != 0;

  const kv::TableRows rows = kv::parse_table_text(*text);
  // Every row the table parser returns must have at least one non-empty cell.
  for (const auto& row : rows) {
    bool any = false;
    for (const std::string& cell : row) any = any || !cell.empty();
    if (!any) kv::fuzz::property_failed("a table row with only empty cells");
  }
  if (auto header = kv::find_header_cell(*text)) {
    if (header->row >= rows.size() || header->row >= 6 ||
        header->column >= rows[header->row].size())
      kv::fuzz::property_failed("a header cell outside the table's first six rows");
  }
  // The guessed shape is tried first, then each of the three shapes in turn, with the same column,
  // skip and dedupe options.
  for (kv::TextShape shape :
       {options.shape, kv::TextShape::Lines, kv::TextShape::Split, kv::TextShape::Table}) {
    options.shape = shape;
    const kv::ListExtraction got = kv::parse_list_text(*text, options);
    for (const std::string& e : got.entries)
      if (e.empty()) kv::fuzz::property_failed("an empty entry");
    // More duplicates than entries is allowed only when dedupe is on.
    if (got.duplicates > got.entries.size() && !options.dedupe)
      kv::fuzz::property_failed("more duplicates than entries");
  }
  return 0;
}
