// The data file reader. What loads (valid UTF-8 that parses, as loading asks)
// must serialise and parse again to the same state, and serialising that
// state gives the same text again. A CR inside a field is the one thing a
// write drops on purpose (the writer never writes one), so a file holding a
// CR is only held to the second property.
#include <optional>
#include <string>

#include "fuzz_target.h"
#include "model/data_file.h"
#include "model/model.h"
#include "model/text_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kv::fuzz::bytes_of(data, size);

  // Field escapes: everything but a CR comes back.
  std::string no_cr;
  for (char c : text)
    if (c != '\r') no_cr += c;
  const std::string escaped = kv::escape_field(text);
  if (escaped.find_first_of("\t\r\n") != std::string::npos)
    kv::fuzz::property_failed("an escaped field holds a TAB, CR or LF");
  if (kv::unescape_field(escaped) != no_cr) kv::fuzz::property_failed("escape round trip");
  (void)kv::parse_prize_lines(text);

  const std::optional<kv::SaveData> first = kv::parse_data_file(text);
  if (!first || !kv::is_valid_utf8(text)) return 0;
  const std::string written = kv::serialize_data(*first);
  const std::optional<kv::SaveData> second = kv::parse_data_file(written);
  if (!second) kv::fuzz::property_failed("a parsed state serialises to an invalid file");
  if (text.find('\r') == std::string_view::npos && !kv::save_data_equal(*first, *second))
    kv::fuzz::property_failed("a parsed state reads back different");
  if (kv::serialize_data(*second) != written)
    kv::fuzz::property_failed("serialising the read-back state gives another text");
  return 0;
}
