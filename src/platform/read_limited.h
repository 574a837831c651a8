// The part of reading a whole file that is the same on every system: the size
// limit and the read loop, over the system's own "read some bytes" call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/result.h"

namespace kv {

// Reads an open file to its end through `read_some(buf, want)`, which fills up
// to `want` bytes of `buf` and gives how many it read (0 at the end) or an
// Error. `stated_size` is the size the system reports for the file. A file
// larger than `limit` bytes fails as TooLarge; the size may change while we
// read, so never more than limit + 1 bytes are taken.
template <class ReadSome>
FileRead read_limited(const std::string& path, std::uint64_t stated_size, std::uint64_t limit,
                      ReadSome&& read_some) {
  FileRead r;
  const auto too_large = [&] {
    r.failure.kind = FileErrorKind::TooLarge;
    r.failure.error = Error{"檔案太大：" + path, 0};
    return r;
  };
  if (stated_size > limit) return too_large();
  std::string out;
  out.reserve(static_cast<std::size_t>(stated_size));
  char buf[65536];
  for (;;) {
    const std::uint64_t room = limit + 1 - out.size();
    const std::size_t want = room < sizeof buf ? static_cast<std::size_t>(room) : sizeof buf;
    if (want == 0) break;
    Result<std::size_t> got = read_some(buf, want);
    if (!got.ok()) {
      r.failure.error = got.error();
      return r;
    }
    if (*got == 0) break;
    out.append(buf, *got);
  }
  if (out.size() > limit) return too_large();
  r.ok = true;
  r.bytes = std::move(out);
  return r;
}

}  // namespace kv
