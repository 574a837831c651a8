/*
 * Tests the random source: system bytes read as a little-endian 64-bit value, rejection sampling
 * for a value below n, a float fraction built from the top 24 bits, and a per-thread SipHash-1-3
 * fallback keyed from a second source. ScopedFakePlatform lets each test set the byte patterns
 * each source returns, choose which sources fail, and count calls by source name. The fallback key
 * is set up once per thread, which is why the fallback tests run their draws on a fresh thread.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/random.h"
#include "platform/fake/fake_platform.h"

namespace kv {
namespace {

// 2^64 - 1, the largest draw.
constexpr std::uint64_t kMax = ~std::uint64_t{0};

// Runs `f` on a fresh thread, whose fallback key has not been set up yet.
template <class F>
void on_new_thread(F f) {
  std::thread t(f);
  t.join();
}

// Pearson's statistic: the sum over buckets of (hits - expected)^2 / expected.
double chi_square(const std::vector<int>& hits, double expected_each) {
  double s = 0;
  for (int h : hits) s += (h - expected_each) * (h - expected_each) / expected_each;
  return s;
}

TEST(RandomSource, SipHashRoundsMatchThePublishedVector) {
  // The reference vector of SipHash-2-4: key 00 01 .. 0f, empty message. The 1-3
  // form used by the fallback shares every step but the round counts.
  EXPECT_EQ(random_detail::sip_hash_empty(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, 2, 4),
            0x726fdb47dd0e0e31ull);
  EXPECT_NE(random_detail::sip_hash_empty(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, 1, 3),
            0x726fdb47dd0e0e31ull);
}

TEST(RandomSource, ReadsTheSystemBytesLittleEndian) {
  ScopedFakePlatform fake;
  fake->random_pattern = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  // The first byte is the least significant one, so bytes 01..08 read as 0x0807060504030201.
  EXPECT_EQ(random_u64(), 0x0807060504030201ull);
  EXPECT_EQ(fake->calls["second_random"], 0);
}

// Draws at or above the limit get refused. The limit is the largest multiple of n that fits, so
// the accepted draws 0..limit-1 spread evenly over the residues. For n = 120, 2^64 mod 120 is 16,
// which gives a limit of 2^64 - 16.
TEST(RandomBelow, RejectionLimitIsTheLargestWholeMultiple) {
  struct Case {
    std::uint64_t n;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {1, kMax},         // only the very top draw is refused
      {2, kMax - 1},     //
      {3, kMax},         // 2^64 - 1 is a multiple of 3
      {120, kMax - 15},  // refuses exactly from 2^64 - 16 upward
      {std::uint64_t{1} << 63, std::uint64_t{1} << 63},
      {kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::uint64_t limit = random_rejection_limit(c.n);
    EXPECT_EQ(limit, c.limit);
    EXPECT_EQ(limit % c.n, 0u);
    EXPECT_LT(kMax - limit, c.n);
  }
}

TEST(RandomBelow, RedrawsExactlyTheRefusedDraws) {
  struct Case {
    std::uint64_t n;
    std::vector<std::uint64_t> draws;
    std::uint64_t result;
    std::size_t used;
  };
  const Case cases[] = {
      {120, {kMax - 15, kMax, kMax - 16}, (kMax - 16) % 120, 3},
      {120, {kMax - 16}, (kMax - 16) % 120, 1},
      {120, {239}, 119, 1},
      {1, {12345}, 0, 1},
      {1, {kMax, 0}, 0, 2},
      {7, {kMax, 13}, 6, 2},  // (2^64 - 1) mod 7 is 1, so the top draw is refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::size_t used = 0;
    // The injected source hands out the listed draws in order and counts them. at() throws if more
    // draws are taken than listed.
    const std::uint64_t r = random_below_with(c.n, [&] { return c.draws.at(used++); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(used, c.used);
  }
}

TEST(RandomBelow, BelowOneTakesOneSystemDraw) {
  // Even for n = 1, where the answer can only be 0, one system draw is spent.
  ScopedFakePlatform fake;
  fake->random_pattern = std::string(8, '\x5a');
  EXPECT_EQ(random_below(1), 0u);
  EXPECT_EQ(fake->calls["system_random"], 1);
}

TEST(RandomFraction, StaysBelowOne) {
  // The fraction is the top 24 bits divided by 2^24, so the largest value is (2^24 - 1) / 2^24,
  // never 1.
  EXPECT_EQ(fraction_from_bits(kMax), 1.0f - 1.0f / 16777216.0f);
  EXPECT_LT(fraction_from_bits(kMax), 1.0f);
  EXPECT_EQ(fraction_from_bits(0), 0.0f);
  EXPECT_EQ(fraction_from_bits((std::uint64_t{1} << 40) - 1), 0.0f);  // low bits are dropped
  EXPECT_EQ(fraction_from_bits(std::uint64_t{1} << 63), 0.5f);

  ScopedFakePlatform fake;
  fake->random_pattern = std::string(8, '\xff');
  EXPECT_EQ(random_fraction(), 1.0f - 1.0f / 16777216.0f);
}

TEST(RandomFallback, KeyComesFromTheSecondSourceAndMovesOn) {
  ScopedFakePlatform fake;
  // With the system source failing, the fallback key's two halves are both read from the second
  // source's 8 bytes.
  fake->failing = {"system_random"};
  fake->second_random_pattern = std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  on_new_thread([&] {
    const auto key = random_detail::fallback_key();
    EXPECT_EQ(key[0], 0x8877665544332211ull);
    EXPECT_EQ(key[1], 0x8877665544332211ull);
    const std::uint64_t a = random_u64();
    const std::uint64_t b = random_u64();
    const std::uint64_t c = random_u64();
    // Each draw hashes the empty message under the current key and then adds 1 to key[0]. After
    // three draws, key[0] has moved up by 3, and fallback_key reads it without advancing it.
    EXPECT_EQ(a, random_detail::sip_hash_empty(key[0], key[1], 1, 3));
    EXPECT_EQ(b, random_detail::sip_hash_empty(key[0] + 1, key[1], 1, 3));
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(random_detail::fallback_key()[0], key[0] + 3);
  });
  // The key is drawn once per thread, never from the source that just failed.
  EXPECT_EQ(fake->calls["second_random"], 1);
}

TEST(RandomFallback, KeyIsNeverZeroNorSharedWhenBothSourcesFail) {
  struct Case {
    const char* what;
    std::set<std::string> failing;
    std::optional<std::string> second_pattern;
  };
  // A pattern of one zero byte yields an all-zero key from the second source. The test expects the
  // fallback to avoid a zero key in that case as well.
  const Case cases[] = {
      {"both sources fail", {"system_random", "second_random"}, std::nullopt},
      {"second source gives only zeros", {"system_random"}, std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFakePlatform fake;
    fake->failing = c.failing;
    fake->second_random_pattern = c.second_pattern;
    // Each thread writes only its own slot, and join finishes before the main thread reads the
    // arrays.
    std::array<std::uint64_t, 2> keys[2];
    std::uint64_t draws[2][2];
    for (int t = 0; t < 2; ++t) {
      on_new_thread([&] {
        keys[t] = random_detail::fallback_key();
        draws[t][0] = random_u64();
        draws[t][1] = random_u64();
      });
    }
    for (int t = 0; t < 2; ++t) {
      EXPECT_FALSE(keys[t][0] == 0 && keys[t][1] == 0);
      EXPECT_NE(draws[t][0], draws[t][1]);
    }
    EXPECT_NE(keys[0], keys[1]);
  }
}

TEST(RandomBelow, IsUniformFromEitherSource) {
  // 9 degrees of freedom: a statistic above 45 has a probability near 1e-6.
  const std::set<std::string> sources[] = {{}, {"system_random"}};
  for (const auto& failing : sources) {
    SCOPED_TRACE(failing.empty() ? "system" : "fallback");
    ScopedFakePlatform fake;
    fake->failing = failing;
    std::vector<int> hits(10, 0);
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) ++hits[random_below(10)];
    EXPECT_LT(chi_square(hits, draws / 10.0), 45.0);

    std::vector<int> buckets(10, 0);
    // random_fraction stays below 1, so the bucket index is at most 9.
    for (int i = 0; i < draws; ++i) ++buckets[static_cast<int>(random_fraction() * 10.0f)];
    EXPECT_LT(chi_square(buckets, draws / 10.0), 45.0);
  }
}

}  // namespace
}  // namespace kv
