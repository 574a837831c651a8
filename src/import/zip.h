// A small reader of zip containers (the package of xlsx, xlsm, xlsb and ods
// files) over zlib. It trusts nothing in the file: every offset is checked,
// declared sizes are only hints, and inflated bytes are capped by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv {

struct ZipMember {
  std::string name;                   // as stored (forward slashes)
  std::uint16_t method = 0;           // 0 stored, 8 deflate
  std::uint16_t flags = 0;            // bit 0: encrypted
  std::uint64_t compressed_size = 0;  // from the central directory
  std::uint64_t size = 0;             // declared, not trusted
  std::uint64_t local_offset = 0;     // offset of the local header
};

class ZipArchive {
 public:
  // Reads the central directory. The bytes must outlive the archive.
  static Result<ZipArchive> open(std::string_view bytes);

  const std::vector<ZipMember>& members() const { return members_; }
  // The member of that name (exact match first, then ASCII case-insensitive,
  // and a leading "/" ignored), or nullptr.
  const ZipMember* find(std::string_view name) const;
  // Inflates one member; fails when it would give more than `max_bytes`, when
  // it is encrypted or uses another method, or when its data is damaged.
  Result<std::string> read(const ZipMember& member, std::uint64_t max_bytes) const;
  Result<std::string> read(std::string_view name, std::uint64_t max_bytes) const;

 private:
  std::string_view bytes_;
  std::vector<ZipMember> members_;
};

}  // namespace kv
