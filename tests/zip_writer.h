// A tiny zip writer for tests: builds packages in memory, stored or deflated,
// and can lie in its headers (sizes, flags) the way hostile files do.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  std::uint16_t flags = 0;
  // When set, written in place of the true values.
  std::int64_t fake_size = -1;
  std::int64_t fake_compressed = -1;
  std::int64_t fake_crc = -1;
  bool fast = false;  // run-length deflate: for big repetitive data
  // When set, written as the member's compressed bytes as they are, with this
  // CRC and size (see bomb_entry).
  std::string precompressed = std::string();
  std::uint32_t precompressed_crc = 0;
  std::uint64_t precompressed_size = 0;
};

inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

inline std::string raw_deflate(const std::string& in, bool fast = false) {
  z_stream zs{};
  if (deflateInit2(&zs, fast ? 1 : 6, Z_DEFLATED, -MAX_WBITS, 8,
                   fast ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&zs, in.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Deflates one piece as independent blocks: a full flush leaves it byte-aligned
// and free of references to earlier data, so pieces can be concatenated.
inline std::string deflate_piece(const std::string& in, bool last) {
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&zs, in.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, last ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A member holding head + `repeat` copies of `chunk` + tail, built without ever
// holding the whole text: a zip bomb of any size in little memory and time.
inline ZipEntry bomb_entry(const std::string& name, const std::string& head,
                           const std::string& chunk, std::uint64_t repeat,
                           const std::string& tail) {
  ZipEntry e;
  e.name = name;
  const std::string piece = deflate_piece(chunk, false);
  e.precompressed = deflate_piece(head, false);
  auto crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
  const auto chunk_crc =
      crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
  for (std::uint64_t i = 0; i < repeat; ++i) {
    e.precompressed += piece;
    crc = crc32_combine(crc, chunk_crc, static_cast<z_off_t>(chunk.size()));
  }
  e.precompressed += deflate_piece(tail, true);
  crc = crc32_combine(
      crc, crc32(0, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size())),
      static_cast<z_off_t>(tail.size()));
  e.precompressed_crc = static_cast<std::uint32_t>(crc);
  e.precompressed_size = head.size() + chunk.size() * repeat + tail.size();
  return e;
}

// zip64: write the sizes and offsets through the ZIP64 extra field and end records.
inline std::string make_zip(const std::vector<ZipEntry>& entries, bool zip64 = false,
                            const std::string& prefix = "") {
  std::string out = prefix;
  std::string central;
  for (const auto& e : entries) {
    const bool pre = !e.precompressed.empty();
    const std::string body = pre         ? e.precompressed
                             : e.deflate ? raw_deflate(e.data, e.fast)
                                         : e.data;
    const std::uint32_t true_crc =
        pre ? e.precompressed_crc
            : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                               static_cast<uInt>(e.data.size())));
    const std::uint32_t crc = e.fake_crc >= 0 ? static_cast<std::uint32_t>(e.fake_crc) : true_crc;
    const std::uint64_t true_size = pre ? e.precompressed_size : e.data.size();
    const std::uint64_t size =
        e.fake_size >= 0 ? static_cast<std::uint64_t>(e.fake_size) : true_size;
    const std::uint64_t csize =
        e.fake_compressed >= 0 ? static_cast<std::uint64_t>(e.fake_compressed) : body.size();
    const std::uint64_t offset = out.size() - prefix.size();
    const std::uint16_t method = (e.deflate || pre) ? 8 : 0;
    out += "PK\x03\x04";
    put16(out, 20);
    put16(out, e.flags);
    put16(out, method);
    put32(out, 0);  // time, date
    put32(out, crc);
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(csize));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += body;

    central += "PK\x01\x02";
    put16(central, 45);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, method);
    put32(central, 0);
    put32(central, crc);
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(csize));
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, zip64 ? 28 : 0);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
    central += e.name;
    if (zip64) {
      put16(central, 1);
      put16(central, 24);
      put64(central, size);
      put64(central, csize);
      put64(central, offset);
    }
  }
  const std::uint64_t cd_offset = out.size() - prefix.size();
  out += central;
  if (zip64) {
    const std::uint64_t rec = out.size() - prefix.size();
    out += "PK\x06\x06";
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, central.size());
    put64(out, cd_offset);
    out += "PK\x06\x07";
    put32(out, 0);
    put64(out, rec);
    put32(out, 1);
  }
  out += "PK\x05\x06";
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(central.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(cd_offset));
  put16(out, 0);
  return out;
}

}  // namespace kv::testing
