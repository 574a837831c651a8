// A set of names, compared byte for byte, for walking pots of up to half a
// million entries: open addressing over a hash that reads a name eight bytes
// at a time, with the hash kept beside each name so that a text is compared
// only when the hashes agree. The names are views: what they point into must
// outlive the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

// Never 0 (0 marks an empty slot of NameSet).
std::uint64_t name_hash(std::string_view name);

class NameSet {
 public:
  // Room for `names` names without growing.
  explicit NameSet(std::size_t names);

  // Adds `name`; false when it was already there.
  bool insert(std::string_view name);
  bool contains(std::string_view name) const;
  std::size_t size() const { return size_; }

 private:
  std::size_t slot(std::string_view name, std::uint64_t h) const;
  void grow();

  std::vector<std::uint64_t> hashes_;
  std::vector<std::string_view> names_;
  std::size_t size_ = 0;
};

}  // namespace kv
