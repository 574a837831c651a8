// A small reader of zip containers (the package of xlsx, xlsm, xlsb and ods
// files) over zlib. It trusts nothing in the file: every offset is checked,
// declared sizes are only hints, and inflated bytes are capped by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  std::uint32_t crc32 = 0;            // of the uncompressed bytes, checked on read
};

// The error of read_stream when its sink asked it to stop.
inline constexpr const char* kZipStopped = "已中止";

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
  // The same, handing the bytes over in pieces as they are inflated, so a big
  // member need not be held whole. `sink` returns false to stop early (the
  // result is then an error). The checksum is checked after the last piece:
  // on an error, throw away whatever was made of the pieces.
  Status read_stream(const ZipMember& member, std::uint64_t max_bytes,
                     const std::function<bool(std::string_view)>& sink) const;

 private:
  std::string_view bytes_;
  std::vector<ZipMember> members_;
  // Member index by name without a leading "/", as stored and ASCII-lowercased
  // (the first of equal names wins), so that a huge directory is no slower to search.
  std::unordered_map<std::string, std::size_t> exact_;
  std::unordered_map<std::string, std::size_t> folded_;
};

}  // namespace kv
