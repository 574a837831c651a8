/*
 * Hashes names and keeps them in an open-addressing table. name_hash folds a name eight bytes at a
 * time into a 64-bit value that is never 0. NameSet keeps that hash beside each view, in two
 * parallel vectors whose length is a power of two. insert and contains share slot(), whose linear
 * probe stops at the name's own slot or at the first empty one.
 */
#include "model/name_set.h"

#include <cstring>

namespace kv {

namespace {

std::uint64_t load8(const char* p) {
  std::uint64_t k;
  std::memcpy(&k, p, 8);
  return k;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t k) {
  h = (h ^ (k * 0x87C37B91114253D5ull)) * 0x4CF5AD432745937Full;
  return h ^ (h >> 29);
}

// Doubles from 16 until the table holds four times the names, so it stays a power of two for
// masking; e.g. 100 names give 512 slots.
std::size_t capacity_for(std::size_t names) {
  std::size_t cap = 16;
  while (cap < names * 4) cap *= 2;
  return cap;
}

}  // namespace

std::uint64_t name_hash(std::string_view s) {
  const std::size_t n = s.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) h = mix(h, load8(s.data() + i));
    // A length that is not a multiple of eight rereads the last eight bytes, ending at the
    // string's end, so nothing is read past it; e.g. n = 12 mixes bytes 0..7, then 4..11.
    if (i < n) h = mix(h, load8(s.data() + n - 8));  // the tail, overlapping
  } else {
    std::uint64_t k = 0;
    if (n > 0) std::memcpy(&k, s.data(), n);
    h = mix(h, k);
  }
  h = (h ^ (h >> 32)) * 0xFF51AFD7ED558CCDull;
  // The low bit is set so that the result is never the empty-slot mark 0.
  return (h ^ (h >> 31)) | 1;
}

NameSet::NameSet(std::size_t names)
    : hashes_(capacity_for(names), 0), names_(capacity_for(names)) {}

std::size_t NameSet::slot(std::string_view name, std::uint64_t h) const {
  const std::size_t mask = hashes_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h >> 7) & mask;; i = (i + 1) & mask)
    if (hashes_[i] == 0 || (hashes_[i] == h && names_[i] == name)) return i;
}

bool NameSet::insert(std::string_view name) {
  // Growing first keeps the table at most a quarter full, so the probe always meets an empty slot;
  // with 16 slots, the fifth insert doubles it to 32.
  if ((size_ + 1) * 4 > hashes_.size()) grow();
  const std::uint64_t h = name_hash(name);
  const std::size_t i = slot(name, h);
  if (hashes_[i] != 0) return false;
  hashes_[i] = h;
  names_[i] = name;
  ++size_;
  return true;
}

bool NameSet::contains(std::string_view name) const {
  return hashes_[slot(name, name_hash(name))] != 0;
}

void NameSet::grow() {
  std::vector<std::uint64_t> hashes(hashes_.size() * 2, 0);
  std::vector<std::string_view> names(hashes.size());
  hashes_.swap(hashes);
  names_.swap(names);
  size_ = 0;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    if (hashes[i] == 0) continue;
    // Entries are placed again by their stored hash, without rehashing any text.
    const std::size_t j = slot(names[i], hashes[i]);
    hashes_[j] = hashes[i];
    names_[j] = names[i];
    ++size_;
  }
}

}  // namespace kv
