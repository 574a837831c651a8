#include "model/random.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/platform.h"

namespace kv {

namespace random_detail {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

// One step of the SplitMix64 sequence; a good mixer for weak entropy.
std::uint64_t split_mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct FallbackKey {
  bool ready = false;
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

thread_local FallbackKey t_key;
std::atomic<std::uint64_t> g_key_counter{0};

// Used only when both system sources fail: whatever differs between threads,
// processes and moments, so that no two keys come out the same.
void mix_key_from_circumstances(FallbackKey& key) {
  std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t k0 = split_mix(state);
  state ^= static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  k0 ^= split_mix(state);
  state ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key));
  k0 ^= split_mix(state);
  state ^= g_key_counter.fetch_add(1, std::memory_order_relaxed) * 0xD6E8FEB86659FD93ull;
  k0 ^= split_mix(state);
  state ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::uint64_t k1 = split_mix(state);
  if (k0 == 0 && k1 == 0) k1 = 0x9E3779B97F4A7C15ull;
  key.k0 = k0;
  key.k1 = k1;
}

FallbackKey& thread_key() {
  FallbackKey& key = t_key;
  if (!key.ready) {
    // The primary source has just failed, so it is not asked for the key.
    unsigned char bytes[16] = {};
    bool got = platform().second_random(bytes, sizeof bytes);
    if (got) {
      std::memcpy(&key.k0, bytes, 8);
      std::memcpy(&key.k1, bytes + 8, 8);
    }
    if (!got || (key.k0 == 0 && key.k1 == 0)) mix_key_from_circumstances(key);
    key.ready = true;
  }
  return key;
}

}  // namespace

std::uint64_t sip_hash_empty(std::uint64_t k0, std::uint64_t k1, int c, int d) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ull;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dull;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ull;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ull;
  // The only block of an empty message holds just its length, 0, in the top byte.
  const std::uint64_t b = 0;
  v3 ^= b;
  for (int i = 0; i < c; ++i) sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < d; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::array<std::uint64_t, 2> fallback_key() {
  const FallbackKey& key = thread_key();
  return {key.k0, key.k1};
}

std::uint64_t fallback_u64() {
  FallbackKey& key = thread_key();
  const std::uint64_t r = sip_hash_empty(key.k0, key.k1, 1, 3);
  key.k0 += 1;
  return r;
}

}  // namespace random_detail

std::uint64_t random_u64() {
  unsigned char bytes[8];
  if (platform().system_random(bytes, sizeof bytes)) {
    std::uint64_t r = 0;
    for (int i = 7; i >= 0; --i) r = (r << 8) | bytes[i];
    return r;
  }
  return random_detail::fallback_u64();
}

std::uint64_t random_below(std::uint64_t n) {
  return random_below_with(n, [] { return random_u64(); });
}

float random_fraction() { return fraction_from_bits(random_u64()); }

}  // namespace kv
