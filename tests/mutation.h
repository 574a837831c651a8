// Damaged copies of a good input, the same way for every reader: its prefixes
// (cut files) and the input with one byte XOR-ed by a mask (flipped bits).
// Shared by the reader tests, which say what each reader must make of them,
// and by the fuzz replay, which runs a few of them for every corpus file.
// Only the standard library: the fuzz programs link no test framework.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::testing {

struct Mutations {
  bool prefixes = true;                       // every prefix shorter than the input ...
  std::size_t prefix_step = 1;                // ... whose length is a multiple of this
  std::vector<unsigned char> masks = {0x5A};  // each byte XOR-ed by each mask in turn ...
  std::size_t byte_step = 1;                  // ... at every byte_step-th byte
};

// The mutations that cut or damage at about `count` places spread evenly over
// `size` bytes (for inputs too large to damage at every byte).
inline Mutations spread_mutations(std::size_t size, std::size_t count,
                                  std::vector<unsigned char> masks = {0x5A}) {
  Mutations m;
  const std::size_t step = count == 0 ? size + 1 : size / count + 1;
  m.prefix_step = step;
  m.byte_step = step;
  m.masks = std::move(masks);
  return m;
}

// Calls `use(mutant, what)` for every mutant of `good`; `what` says which one
// ("prefix 12", "byte 40 ^ 0x5a"), for a failure message.
template <class Use>
void for_each_mutant(std::string_view good, const Mutations& m, Use&& use) {
  if (m.prefixes) {
    const std::size_t step = m.prefix_step == 0 ? 1 : m.prefix_step;
    for (std::size_t n = 0; n < good.size(); n += step)
      use(good.substr(0, n), "prefix " + std::to_string(n));
  }
  if (m.masks.empty()) return;
  std::string bad(good);
  const std::size_t step = m.byte_step == 0 ? 1 : m.byte_step;
  for (std::size_t i = 0; i < good.size(); i += step) {
    for (unsigned char mask : m.masks) {
      bad[i] = static_cast<char>(static_cast<unsigned char>(good[i]) ^ mask);
      static constexpr char kHex[] = "0123456789abcdef";
      use(std::string_view(bad),
          "byte " + std::to_string(i) + " ^ 0x" + kHex[mask >> 4] + kHex[mask & 15]);
    }
    bad[i] = good[i];
  }
}

}  // namespace kv::testing
