// Zip container reader.
//
// Sections: little-endian reads, end of central directory (with ZIP64),
// central directory entries, member lookup, member data (stored / inflate).
//
// Everything in a zip file is written by someone we do not trust: every
// offset and length is checked against the bytes we hold, declared sizes only
// bound allocations (never size them alone), and inflation stops at the
// caller's cap so a small file cannot expand without limit.
#include "import/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "import/workbook.h"

namespace kv {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// Deflate cannot expand better than about 1032:1; anything claiming more is a lie.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

Error not_zip() { return Error{"不是 zip 檔", 0}; }
Error damaged() { return Error{"檔案已損壞", 0}; }

std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) |
         (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}
std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) |
         (static_cast<std::uint64_t>(u32(b, at + 4)) << 32);
}

// True when [at, at + len) lies inside a buffer of `size` bytes.
bool fits(std::uint64_t size, std::uint64_t at, std::uint64_t len) {
  return at <= size && len <= size - at;
}

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t shift = 0;  // bytes prepended to the archive (self-extractors)
};

// Finds the central directory from the end record, the last one whose fields
// make sense (a comment may itself contain the signature).
Result<Directory> find_directory(std::string_view b) {
  if (b.size() < kEndSize) return not_zip();
  const std::size_t last = b.size() - kEndSize;
  const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  for (std::size_t pos = last + 1; pos-- > first;) {
    if (u32(b, pos) != kEndSig) continue;
    Directory d;
    d.size = u32(b, pos + 12);
    d.offset = u32(b, pos + 16);
    const bool wants64 =
        u16(b, pos + 10) == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF;
    std::uint64_t end_at = pos;  // where the directory should end
    if (wants64 && pos >= 20 && u32(b, pos - 20) == kEnd64LocatorSig) {
      const std::uint64_t rec = u64(b, pos - 20 + 8);
      if (fits(b.size(), rec, 56) && u32(b, rec) == kEnd64Sig) {
        d.size = u64(b, rec + 40);
        d.offset = u64(b, rec + 48);
        end_at = rec;
      }
    }
    if (d.size > end_at) continue;
    // Normally the directory ends where the end record starts; when bytes were
    // prepended every offset is shifted by the same amount.
    const std::uint64_t actual = end_at - d.size;
    if (actual < d.offset) continue;
    d.shift = actual - d.offset;
    d.offset = actual;
    if (d.size > 0 && (!fits(b.size(), d.offset, 4) || u32(b, d.offset) != kCentralSig)) continue;
    return d;
  }
  return not_zip();
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string_view strip_slash(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  return s;
}

Error too_big() { return over_limit("內容太大，不像是名單"); }
Error stopped() { return Error{kZipStopped, 0}; }

// Inflates a raw deflate stream, handing out pieces of at most 64 KiB and
// stopping once more than `max_bytes` would come out.
Status inflate_raw(std::string_view in, std::uint64_t max_bytes, uLong& crc,
                   const std::function<bool(std::string_view)>& sink) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Error{"解壓縮失敗", 0};
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};
  std::uint64_t total = 0;
  std::size_t in_pos = 0;
  std::string buf(64 * 1024, '\0');
  for (;;) {
    if (zs.avail_in == 0) {
      const std::size_t chunk = std::min<std::size_t>(in.size() - in_pos, 1u << 30);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + in_pos));
      zs.avail_in = static_cast<uInt>(chunk);
      in_pos += chunk;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buf.data());
    zs.avail_out = static_cast<uInt>(buf.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t got = buf.size() - zs.avail_out;
    if (got > max_bytes - total) return too_big();
    total += got;
    if (got > 0) {
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buf.data()), got);
      if (!sink(std::string_view(buf.data(), got))) return stopped();
    }
    if (rc == Z_STREAM_END) return Status::success();
    // Z_BUF_ERROR with no input left means the stream was cut short.
    if (rc != Z_OK || (got == 0 && zs.avail_in == 0 && in_pos == in.size())) return damaged();
  }
}

}  // namespace

Result<ZipArchive> ZipArchive::open(std::string_view bytes) {
  auto dir = find_directory(bytes);
  if (!dir) {
    // An encrypted Office file is an OLE compound file, not a zip.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
      return Error{"檔案已加密", 0};
    return dir.error();
  }
  ZipArchive zip;
  zip.bytes_ = bytes;
  std::uint64_t at = dir->offset;
  const std::uint64_t end = dir->offset + dir->size;
  while (at < end) {
    if (!fits(end, at, kCentralSize) || u32(bytes, at) != kCentralSig) return damaged();
    ZipMember m;
    m.flags = u16(bytes, at + 8);
    m.method = u16(bytes, at + 10);
    m.crc32 = u32(bytes, at + 16);
    m.compressed_size = u32(bytes, at + 20);
    m.size = u32(bytes, at + 24);
    const std::uint16_t name_len = u16(bytes, at + 28);
    const std::uint16_t extra_len = u16(bytes, at + 30);
    const std::uint16_t comment_len = u16(bytes, at + 32);
    m.local_offset = u32(bytes, at + 42);
    const std::uint64_t entry_len = kCentralSize + name_len + extra_len + comment_len;
    if (!fits(end, at, entry_len)) return damaged();
    m.name.assign(bytes.substr(at + kCentralSize, name_len));
    std::replace(m.name.begin(), m.name.end(), '\\', '/');
    // ZIP64 extra field: the 64-bit values of the fields that were all ones, in order.
    std::uint64_t x = at + kCentralSize + name_len;
    const std::uint64_t x_end = x + extra_len;
    while (x + 4 <= x_end) {
      const std::uint16_t id = u16(bytes, x);
      const std::uint16_t len = u16(bytes, x + 2);
      if (x + 4 + len > x_end) break;
      if (id == 0x0001) {
        std::uint64_t p = x + 4;
        const std::uint64_t p_end = p + len;
        auto take = [&](std::uint64_t& field, bool wanted) {
          if (!wanted || p + 8 > p_end) return;
          field = u64(bytes, p);
          p += 8;
        };
        take(m.size, m.size == 0xFFFFFFFF);
        take(m.compressed_size, m.compressed_size == 0xFFFFFFFF);
        take(m.local_offset, m.local_offset == 0xFFFFFFFF);
      }
      x += 4 + len;
    }
    if (m.local_offset > std::numeric_limits<std::uint64_t>::max() - dir->shift) return damaged();
    m.local_offset += dir->shift;
    zip.members_.push_back(std::move(m));
    at += entry_len;
  }
  for (std::size_t i = 0; i < zip.members_.size(); ++i) {
    const std::string_view name = strip_slash(zip.members_[i].name);
    zip.exact_.emplace(std::string(name), i);
    zip.folded_.emplace(ascii_lower(name), i);
  }
  return zip;
}

const ZipMember* ZipArchive::find(std::string_view name) const {
  name = strip_slash(name);
  if (auto it = exact_.find(std::string(name)); it != exact_.end()) return &members_[it->second];
  if (auto it = folded_.find(ascii_lower(name)); it != folded_.end()) return &members_[it->second];
  return nullptr;
}

Result<std::string> ZipArchive::read(std::string_view name, std::uint64_t max_bytes) const {
  const ZipMember* m = find(name);
  if (!m) return Error{"找不到 " + std::string(name), 0};
  return read(*m, max_bytes);
}

Result<std::string> ZipArchive::read(const ZipMember& m, std::uint64_t max_bytes) const {
  std::string out;
  // The declared size only hints at the room needed; deflate cannot expand
  // beyond about 1032:1, so a bigger claim is a lie and not believed.
  out.reserve(static_cast<std::size_t>(std::min(
      {m.size, max_bytes,
       std::min<std::uint64_t>(m.compressed_size, bytes_.size()) * kMaxDeflateRatio + 1024})));
  auto st = read_stream(m, max_bytes, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  if (!st) return st.error();
  return out;
}

Status ZipArchive::read_stream(const ZipMember& m, std::uint64_t max_bytes,
                               const std::function<bool(std::string_view)>& sink) const {
  // Bit 0: traditional encryption; bit 6: strong encryption; method 99: AES.
  if ((m.flags & 0x0041) != 0 || m.method == 99) return Error{"檔案已加密", 0};
  if (m.method != 0 && m.method != 8) return Error{"不支援的壓縮方式", 0};
  const std::string_view b = bytes_;
  if (!fits(b.size(), m.local_offset, kLocalSize) || u32(b, m.local_offset) != kLocalSig)
    return damaged();
  const std::uint64_t data_at =
      m.local_offset + kLocalSize + u16(b, m.local_offset + 26) + u16(b, m.local_offset + 28);
  if (data_at > b.size()) return damaged();
  // A claim beyond the cap is believed: no honest member is refused by it.
  if (m.size > max_bytes) return too_big();
  uLong crc = crc32(0L, Z_NULL, 0);
  if (m.method == 0) {
    if (!fits(b.size(), data_at, m.compressed_size)) return damaged();
    if (m.compressed_size > max_bytes) return too_big();
    const std::string_view data = b.substr(data_at, m.compressed_size);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    // Checked before anything is handed out, since it costs no inflating.
    if (static_cast<std::uint32_t>(crc) != m.crc32) return damaged();
    if (!data.empty() && !sink(data)) return stopped();
    return Status::success();
  }
  // The declared compressed size only limits how far we look; the deflate
  // stream ends by itself, and a stream that runs past the file is damaged.
  const std::uint64_t in_len = std::min<std::uint64_t>(m.compressed_size, b.size() - data_at);
  if (auto st = inflate_raw(b.substr(data_at, in_len), max_bytes, crc, sink); !st) return st;
  if (static_cast<std::uint32_t>(crc) != m.crc32) return damaged();
  return Status::success();
}

}  // namespace kv
