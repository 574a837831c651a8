// The one source of randomness: every winner, landing point, shuffle, wheel
// sample, ball kick and confetti piece comes from `random_u64`.
//
// Sections: the 64-bit draw, the uniform integer below a bound, the fraction,
// and the fallback generator's internals (exposed for tests).
#pragma once

#include <array>
#include <cstdint>

namespace kv {

// A fresh 64-bit number from the system's cryptographic generator; when that
// fails, from a per-thread SipHash-1-3 generator keyed from a second source.
// Never fails, callable from any thread.
std::uint64_t random_u64();

// The first draw that `random_below(n)` rejects: the accepted draws 0 .. limit-1
// are a whole multiple of n, so `r % n` is unbiased. n must be at least 1.
constexpr std::uint64_t random_rejection_limit(std::uint64_t n) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  return kMax - kMax % n;
}

// A whole number uniform in 0 .. n-1, taking its draws from `draw`. An n of 0 is
// treated as 1 (result 0) rather than dividing by zero.
template <class Draw>
std::uint64_t random_below_with(std::uint64_t n, Draw&& draw) {
  if (n == 0) n = 1;
  const std::uint64_t limit = random_rejection_limit(n);
  for (;;) {
    const std::uint64_t r = draw();
    if (r < limit) return r % n;
  }
}

// A whole number uniform in 0 .. n-1 (n >= 1).
std::uint64_t random_below(std::uint64_t n);

// The top 24 bits of `r` as a fraction in [0, 1), in single precision.
constexpr float fraction_from_bits(std::uint64_t r) {
  return static_cast<float>(r >> 40) * (1.0f / 16777216.0f);
}

// A fraction uniform in [0, 1); never 1.
float random_fraction();

namespace random_detail {

// SipHash of the empty message with `c` compression and `d` finalisation rounds.
std::uint64_t sip_hash_empty(std::uint64_t k0, std::uint64_t k1, int c, int d);

// The calling thread's fallback key as it stands now, set up on first use.
std::array<std::uint64_t, 2> fallback_key();

// One number from the fallback generator; moves the key on.
std::uint64_t fallback_u64();

}  // namespace random_detail

}  // namespace kv
