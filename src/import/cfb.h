// A small reader of compound files (the OLE container of xls workbooks). It
// trusts nothing in the file: every sector number and offset is checked,
// chains that loop or run off the file are refused, and stream sizes are
// capped by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv {

class CompoundFile {
 public:
  // Reads the header, the sector tables and the directory. The bytes must
  // outlive the object.
  static Result<CompoundFile> open(std::string_view bytes);

  // Whether a stream of that name (ASCII case-insensitive) sits directly in
  // the root storage.
  bool has_stream(std::string_view name) const;
  // That stream's bytes; fails when it is missing, damaged or larger than
  // `max_bytes`.
  Result<std::string> read_stream(std::string_view name, std::uint64_t max_bytes) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  const Entry* find(std::string_view name) const;
  // Follows a chain in `table` over sectors of 2^shift bytes taken from
  // `area` (the file after its header, or the mini stream).
  Result<std::string> read_chain(const std::vector<std::uint32_t>& table, std::string_view area,
                                 unsigned shift, std::uint32_t start, std::uint64_t size) const;
  // Every sector of a chain that ends with the end-of-chain mark.
  Result<std::vector<std::uint32_t>> chain_sectors(std::uint32_t start) const;

  std::string_view bytes_;
  std::string_view sectors_;  // the file after its header sector(s)
  unsigned shift_ = 9;
  unsigned mini_shift_ = 6;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> root_streams_;  // indices into entries_
};

}  // namespace kv
