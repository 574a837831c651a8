// Compound file reader. Sections: constants and little helpers; opening
// (header, FAT through the DIFAT, directory, mini FAT); finding and reading
// streams.
#include "import/cfb.h"

#include <algorithm>
#include <cstring>

namespace kv {
namespace {

// Values above kMaxRegSect are markers rather than sectors, and the chain walks reject them.
// kFreeSect also fills FAT entries missing from a short last sector.
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// These read little-endian values with no bounds check, so every caller makes sure the bytes exist
// first. The header reads stay within the 512 bytes checked in open.
std::uint16_t u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(u16(s, at)) | static_cast<std::uint32_t>(u16(s, at + 2)) << 16;
}
std::uint64_t u64(std::string_view s, std::size_t at) {
  return static_cast<std::uint64_t>(u32(s, at)) | static_cast<std::uint64_t>(u32(s, at + 4)) << 32;
}

Error damaged() { return Error{"xls 檔案已損壞"}; }

// Only ASCII letters are folded, so names compare case-insensitively only in ASCII.
char16_t ascii_upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c; }

bool same_name(const std::u16string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Each byte of `b` is compared as one UTF-16 unit, so only names with one byte per character
    // can match.
    if (ascii_upper(a[i]) != ascii_upper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

Result<CompoundFile> CompoundFile::open(std::string_view bytes) {
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    return Error{"不是 xls 檔案"};
  }
  CompoundFile cf;
  cf.bytes_ = bytes;
  // These are log2 sizes: shift 9 means 512-byte sectors, and a mini_shift_ of 6 would mean
  // 64-byte mini sectors.
  cf.shift_ = u16(bytes, 0x1E);
  cf.mini_shift_ = u16(bytes, 0x20);
  // 512-byte sectors (version 3) and 4096-byte ones (version 4) are the only
  // sizes writers use; anything else is a damaged header.
  if ((cf.shift_ != 9 && cf.shift_ != 12) || cf.mini_shift_ < 2 || cf.mini_shift_ >= cf.shift_) {
    return damaged();
  }
  const std::size_t ss = std::size_t{1} << cf.shift_;
  if (bytes.size() < ss) return damaged();
  // The header fills the first sector, so sector n starts at byte ss·(n + 1) of the file. With
  // 4096-byte sectors, sector 0 starts at byte 4096.
  cf.sectors_ = bytes.substr(ss);
  cf.mini_cutoff_ = u32(bytes, 0x38);
  // The count rounds up, so a trailing partial sector still counts. Example: 1300 bytes after the
  // header with 512-byte sectors gives 3 sectors.
  const std::uint64_t sector_count = (cf.sectors_.size() + ss - 1) / ss;
  const std::size_t per_sector = ss / 4;

  // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
  const std::uint32_t fat_count = u32(bytes, 0x2C);
  // Capping the count before reserve keeps a damaged header from asking for a huge allocation.
  if (fat_count > sector_count) return damaged();
  std::vector<std::uint32_t> fat_sectors;
  fat_sectors.reserve(fat_count);
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
    fat_sectors.push_back(u32(bytes, 0x4C + i * 4));
  }
  std::uint32_t difat = u32(bytes, 0x44);
  std::vector<bool> seen_difat;
  // Each DIFAT sector holds per_sector − 1 FAT sector numbers, and its last four bytes name the
  // next one. The visited set, allocated only when the DIFAT is needed, stops a looping chain.
  while (fat_sectors.size() < fat_count) {
    if (difat >= sector_count) return damaged();
    if (seen_difat.empty()) seen_difat.assign(sector_count, false);
    if (seen_difat[difat]) return damaged();
    seen_difat[difat] = true;
    const std::size_t at = std::size_t{difat} * ss;
    if (at + ss > cf.sectors_.size()) return damaged();
    for (std::size_t i = 0; i + 1 < per_sector && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(u32(cf.sectors_, at + i * 4));
    }
    difat = u32(cf.sectors_, at + ss - 4);
  }
  cf.fat_.reserve(fat_sectors.size() * per_sector);
  for (std::uint32_t s : fat_sectors) {
    if (s >= sector_count) return damaged();
    const std::size_t at = std::size_t{s} * ss;
    // A short last sector is tolerated: missing entries read as free.
    for (std::size_t i = 0; i < per_sector; ++i) {
      // Example: a FAT sector with only 200 bytes left yields 50 real entries, and the remaining
      // entries read as free.
      cf.fat_.push_back(at + i * 4 + 4 <= cf.sectors_.size() ? u32(cf.sectors_, at + i * 4)
                                                             : kFreeSect);
    }
  }

  // Directory.
  auto dir = cf.chain_sectors(u32(bytes, 0x30));
  if (!dir) return dir.error();
  for (std::uint32_t s : *dir) {
    for (std::size_t e = 0; e < ss / 128; ++e) {
      const std::size_t at = std::size_t{s} * ss + e * 128;
      // An entry cut off at the end of the data stops this sector's entries rather than failing
      // the file.
      if (at + 128 > cf.sectors_.size()) break;
      std::string_view raw = cf.sectors_.substr(at, 128);
      Entry entry;
      // The name is capped at 64 bytes, which is 32 UTF-16 units, and reading stops at the first
      // zero unit.
      std::size_t name_bytes = std::min<std::size_t>(u16(raw, 0x40), 64);
      for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
        char16_t c = u16(raw, i);
        if (c == 0) break;
        entry.name.push_back(c);
      }
      entry.type = static_cast<std::uint8_t>(raw[0x42]);
      entry.left = u32(raw, 0x44);
      entry.right = u32(raw, 0x48);
      entry.child = u32(raw, 0x4C);
      entry.start = u32(raw, 0x74);
      // Version 3 files may hold garbage in the high half of the size.
      entry.size = cf.shift_ == 9 ? u32(raw, 0x78) : u64(raw, 0x78);
      cf.entries_.push_back(std::move(entry));
    }
  }
  // Entry 0 must be of type 5. read_stream takes its start and size as the chain of the mini
  // stream.
  if (cf.entries_.empty() || cf.entries_[0].type != 5) return damaged();

  // The streams directly under the root: a walk of the sibling tree that
  // visits every entry at most once, whatever the links say.
  std::vector<bool> seen(cf.entries_.size(), false);
  // Only the root's child tree is walked, and only left and right links are followed. Type-2
  // entries inside nested storages are therefore never found.
  std::vector<std::uint32_t> stack{cf.entries_[0].child};
  while (!stack.empty()) {
    std::uint32_t i = stack.back();
    stack.pop_back();
    if (i == kNoStream || i >= cf.entries_.size() || seen[i]) continue;
    seen[i] = true;
    const Entry& entry = cf.entries_[i];
    if (entry.type == 2) cf.root_streams_.push_back(i);
    stack.push_back(entry.left);
    stack.push_back(entry.right);
  }

  // The mini FAT is read whole: it is small, and every small stream needs it.
  const std::uint32_t mini_fat_start = u32(bytes, 0x3C);
  // Without a mini FAT the table stays empty, so any stream below the cutoff fails in read_chain
  // as damaged.
  if (mini_fat_start != kEndOfChain && mini_fat_start != kFreeSect) {
    auto mini = cf.chain_sectors(mini_fat_start);
    if (!mini) return mini.error();
    for (std::uint32_t s : *mini) {
      const std::size_t at = std::size_t{s} * ss;
      for (std::size_t i = 0; i < per_sector && at + i * 4 + 4 <= cf.sectors_.size(); ++i) {
        cf.mini_fat_.push_back(u32(cf.sectors_, at + i * 4));
      }
    }
  }
  return cf;
}

Result<std::vector<std::uint32_t>> CompoundFile::chain_sectors(std::uint32_t start) const {
  std::vector<std::uint32_t> out;
  std::vector<bool> seen(fat_.size(), false);
  const std::size_t ss = std::size_t{1} << shift_;
  // Example: the chain 3 → 7 → end gives {3, 7}, and a start of kEndOfChain gives an empty list.
  // fat_[s] is read only after the checks have passed, and `seen` stops a loop.
  for (std::uint32_t s = start; s != kEndOfChain; s = fat_[s]) {
    if (s > kMaxRegSect || s >= fat_.size() || seen[s]) return damaged();
    if (std::size_t{s} * ss >= sectors_.size()) return damaged();
    seen[s] = true;
    out.push_back(s);
  }
  return out;
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  for (std::uint32_t i : root_streams_) {
    if (same_name(entries_[i].name, name)) return &entries_[i];
  }
  return nullptr;
}

bool CompoundFile::has_stream(std::string_view name) const { return find(name) != nullptr; }

Result<std::string> CompoundFile::read_chain(const std::vector<std::uint32_t>& table,
                                             std::string_view area, unsigned shift,
                                             std::uint32_t start, std::uint64_t size) const {
  const std::size_t ss = std::size_t{1} << shift;
  // Without a loop a chain never repeats a sector, so a stream cannot be
  // larger than the area holding it.
  if (size > area.size()) return damaged();
  std::string out;
  out.reserve(size);
  std::vector<bool> seen(table.size(), false);
  std::uint32_t s = start;
  while (out.size() < size) {
    if (s > kMaxRegSect || s >= table.size() || seen[s]) return damaged();
    seen[s] = true;
    const std::size_t at = std::size_t{s} * ss;
    // Example: a 1000-byte stream in 512-byte sectors takes 512 bytes, then 488.
    const std::size_t take = std::min<std::uint64_t>(ss, size - out.size());
    // The test is written as a subtraction so that at + take cannot overflow.
    if (at > area.size() || area.size() - at < take) return damaged();
    out.append(area.substr(at, take));
    s = table[s];
  }
  return out;
}

Result<std::string> CompoundFile::read_stream(std::string_view name,
                                              std::uint64_t max_bytes) const {
  const Entry* entry = find(name);
  if (!entry) return Error{"xls 檔案裡找不到活頁簿"};
  // The size limit is checked before any sector is read.
  if (entry->size > max_bytes) return Error{"xls 檔案內容太大"};
  if (entry->size == 0) return std::string();
  // Streams at or above the cutoff live in regular sectors. Smaller ones live in the mini stream,
  // which is first read whole along the root entry's chain and then addressed through the mini FAT
  // in mini sectors.
  if (entry->size >= mini_cutoff_) {
    return read_chain(fat_, sectors_, shift_, entry->start, entry->size);
  }
  const Entry& root = entries_[0];
  auto mini_stream = read_chain(fat_, sectors_, shift_, root.start, root.size);
  if (!mini_stream) return mini_stream.error();
  return read_chain(mini_fat_, *mini_stream, mini_shift_, entry->start, entry->size);
}

}  // namespace kv
