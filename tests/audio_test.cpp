// The rendered clips and their WAV export.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <numbers>

#include "audio/synth.h"
#include "audio/wav.h"
#include "platform/fake/fake_platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-audio-test-";

using test_support::read_bytes;

// Rendering takes a moment: every test shares one rendering of each kind.
const std::array<Clip, kSoundKindCount>& clips() {
  // The lambda runs once, on the first call, and every later call and every test reuses its
  // result. Slot k holds the clip of SoundKind k, which is why tests index it with
  // static_cast<std::size_t>(kind).
  static const auto all = [] {
    std::array<Clip, kSoundKindCount> a;
    for (std::size_t k = 0; k < kSoundKindCount; ++k) a[k] = render_clip(static_cast<SoundKind>(k));
    return a;
  }();
  return all;
}

// The largest absolute sample, or 0 for an empty clip. It serves both to bound a clip's loudness
// and to show that a block wrote something.
float peak(const Clip& c) {
  float p = 0.0f;
  for (float s : c) p = std::max(p, std::fabs(s));
  return p;
}

// One row per sound kind: its expected name, its length in samples at 44,100 Hz, and whether it is
// limited.
struct KindCase {
  SoundKind kind;
  const char* name;
  std::size_t length;
  bool limited;  // loud enough to be scaled down to a peak of 0.9
};

// Lengths are in samples. Tick's 2,205 is 50 ms and Jackpot's 236,817 about 5.37 s. The export
// test counts its files against these seven rows.
constexpr KindCase kKinds[] = {
    {SoundKind::Tick, "Tick", 2205, false},   {SoundKind::Drum, "Drum", 67914, true},
    {SoundKind::Win, "Win", 123480, true},    {SoundKind::Jackpot, "Jackpot", 236817, true},
    {SoundKind::Click, "Click", 2646, false}, {SoundKind::Ball, "Ball", 2205, false},
    {SoundKind::Pop, "Pop", 29106, false},
};

TEST(SoundClips, EachKindHasItsNameLengthAndABoundedFinitePeak) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const Clip& clip = clips()[static_cast<std::size_t>(c.kind)];
    EXPECT_EQ(sound_kind_name(c.kind), c.name);
    ASSERT_EQ(clip.size(), c.length);
    // The longest clip, Jackpot, lasts 236,817 / 44,100 ≈ 5.37 s, which is under the 8 s bound.
    EXPECT_LT(static_cast<double>(clip.size()) / 44100.0, 8.0);
    EXPECT_EQ(clip.front(), 0.0f);  // every component starts on a zero ramp
    for (std::size_t i = 0; i < clip.size(); ++i)
      ASSERT_TRUE(std::isfinite(clip[i])) << "sample " << i;
    const float p = peak(clip);
    EXPECT_GT(p, 0.1f);
    EXPECT_LE(p, 0.9f);
    // Limited kinds must land on 0.9 to within 1e-6. The others must stay under 0.89, so a clip
    // that came close to the limit by chance is not mistaken for one that was scaled down.
    if (c.limited)
      EXPECT_NEAR(p, 0.9f, 1e-6f);
    else
      EXPECT_LT(p, 0.89f);
  }
}

TEST(SoundClips, TwoRendersAreIdentical) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    // A fresh render is compared with the cached one. memcmp compares bytes, so even a zero of the
    // other sign or a different NaN between runs fails, which float == would not catch.
    const Clip again = render_clip(c.kind);
    const Clip& first = clips()[static_cast<std::size_t>(c.kind)];
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(0, std::memcmp(again.data(), first.data(), again.size() * sizeof(float)));
  }
}

TEST(SoundClips, ClickFollowsItsFormula) {
  // A decaying 880 Hz sine with 2 ms edge ramps, computed here in double.
  const Clip& click = clips()[static_cast<std::size_t>(SoundKind::Click)];
  // 2,646 samples is the clip's 60 ms length. The ramp r rises over the first 88 samples (about 2
  // ms) and falls over the last 88, with 1.0 in between; for example, at i = 44, r = 44 / 88 =
  // 0.5.
  const double n = 2646;
  // Checking every seventh sample keeps the test quick but still covers both ramps and the whole
  // decay.
  for (std::size_t i = 0; i < click.size(); i += 7) {
    const double t = static_cast<double>(i) / 44100.0;
    const double r = std::min(std::min<double>(static_cast<double>(i), n - i) / 88.0, 1.0);
    const double want = std::sin(2 * std::numbers::pi * 880 * t) * 0.3 * std::exp(-70 * t) * r;
    ASSERT_NEAR(click[i], want, 2e-5) << "sample " << i;
  }
  // The ramp and the exp(-70 t) decay keep the loudest sample below the 0.3 amplitude of the sine.
  EXPECT_NEAR(peak(click), 0.26f, 0.005f);
}

TEST(SoundClips, PopDingsStartOnTheirSamplesAfterSilence) {
  const Clip& pop = clips()[static_cast<std::size_t>(SoundKind::Pop)];
  // The chirp ends at 5,733; the dings start at 14,994, 22,050 and 26,460.
  for (std::size_t i = 5733; i <= 14994; ++i) ASSERT_EQ(pop[i], 0.0f) << "sample " << i;
  // Each start sample is itself 0 from the ramp, so the sample after it is the first that must
  // sound. At 44,100 Hz these starts fall at 0.34 s, 0.5 s and 0.6 s.
  for (std::size_t start : {14994u, 22050u, 26460u}) {
    EXPECT_NE(pop[start + 1], 0.0f) << start;
  }
}

// Gives each synth function one shape (clip, start in seconds); kick, noise burst and gong get a
// fixed 0.8 as their third argument.
struct BlockCase {
  const char* name;
  void (*add)(Clip&, float start);
  std::size_t length;  // samples written from the start sample on
};

const BlockCase kBlocks[] = {
    {"kick", [](Clip& c, float s) { synth_kick(c, s, 0.8f); }, 12348},
    {"noise burst", [](Clip& c, float s) { synth_noise_burst(c, s, 0.8f); }, 30870},
    {"gong", [](Clip& c, float s) { synth_gong(c, s, 0.8f); }, 123480},
    {"bell", [](Clip& c, float s) { synth_bell(c, s); }, 2646 + 15435},
};

TEST(SoundBlocks, GrowTheClipWithZerosUpToTheirStart) {
  for (const BlockCase& b : kBlocks) {
    SCOPED_TRACE(b.name);
    Clip clip(10, 1.0f);
    b.add(clip, 0.5f);  // sample 22,050
    // A start of 0.5 s is sample 22,050, so the clip grows to that plus the block's length. The 10
    // ones already present must stay untouched.
    ASSERT_EQ(clip.size(), 22050 + b.length);
    for (std::size_t i = 0; i < 10; ++i) ASSERT_EQ(clip[i], 1.0f);
    // The zeros run from the old end through the start sample itself, which is also zero because
    // each block ramps in from zero.
    for (std::size_t i = 10; i <= 22050; ++i) ASSERT_EQ(clip[i], 0.0f) << "sample " << i;
    EXPECT_GT(peak(clip), 0.0f);
  }
}

TEST(SoundBlocks, NeverShrinkAndSumWhereTheyOverlap) {
  for (const BlockCase& b : kBlocks) {
    SCOPED_TRACE(b.name);
    Clip once;
    b.add(once, 0.0f);
    ASSERT_EQ(once.size(), b.length);

    Clip twice;
    b.add(twice, 0.0f);
    b.add(twice, 0.0f);
    // Adding the same block twice at 0 must not lengthen the clip, and it must double every
    // sample.
    ASSERT_EQ(twice.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i)
      ASSERT_NEAR(twice[i], 2.0f * once[i], 1e-6f) << "sample " << i;

    // A clip already longer than the block keeps its length: a block only ever grows a clip, never
    // trims it.
    Clip longer(once.size() + 500, 0.0f);
    b.add(longer, 0.0f);
    EXPECT_EQ(longer.size(), once.size() + 500);

    Clip negative;  // a start before 0 plays from 0 (the bell's second strike too)
    b.add(negative, -0.5f);
    // Only the bell has this length. At a start of -0.5 s both strikes clamp to sample 0 and
    // overlap, so the clip is just 15,435 samples long and differs from a bell started at 0. Every
    // other block started before 0 must equal the same block started at 0.
    if (b.length == 2646 + 15435) {
      Clip both;
      synth_bell(both, 0.0f);
      EXPECT_EQ(negative.size(), 15435u);
      EXPECT_NE(negative, both);
    } else {
      EXPECT_EQ(negative, once);
    }
  }
}

TEST(SoundBlocks, NoiseIsSeededPerCall) {
  // A second burst at another start gives the same samples shifted.
  Clip clip;
  // The bursts start at 0 s and 1 s. The first ends at sample 30,870, before sample 44,100, so the
  // two never overlap and each range holds one burst's samples unsummed.
  synth_noise_burst(clip, 0.0f, 1.0f);
  synth_noise_burst(clip, 1.0f, 1.0f);
  ASSERT_EQ(clip.size(), 44100u + 30870u);
  // Equal ranges show that each call restarts the noise from the same seed rather than continuing
  // one stream.
  for (std::size_t i = 0; i < 30870; ++i) ASSERT_EQ(clip[i], clip[44100 + i]);
}

// ---- WAV ----

TEST(WavExport, SamplesAreScaledClampedAndTruncatedTowardZero) {
  // Each case pairs a float sample with the 16-bit value it must become.
  struct Case {
    float in;
    std::int16_t out;
  };
  // Samples are scaled by 32,000 and truncated toward zero: 0.9 → 28,800, 0.0001 → 3.2 → 3,
  // -0.0001 → -3 and 0.00001 → 0.32 → 0. 1.5 → 48,000 clamps to 32,767, the infinities clamp to
  // the int16 ends, and NaN becomes 0.
  const Case cases[] = {
      {0.0f, 0},         {0.9f, 28800},       {-0.9f, -28800}, {0.5f, 16000},  {1.0f, 32000},
      {1.5f, 32767},     {-1.5f, -32768},     {0.00001f, 0},   {-0.0001f, -3}, {0.0001f, 3},
      {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wav_sample(c.in), c.out) << c.in;
}

TEST(WavExport, HeaderAndLittleEndianSamples) {
  // Three samples make six data bytes, each int16 written low byte first.
  const Clip clip{0.9f, -0.9f, 0.0f};
  const std::string want =
      std::string("RIFF") + std::string("\x2a\x00\x00\x00", 4) + "WAVE" + "fmt " +
      std::string("\x10\x00\x00\x00", 4) + std::string("\x01\x00\x01\x00", 4) +  // PCM, mono
      std::string("\x44\xac\x00\x00", 4) +                                       // 44,100
      std::string("\x88\x58\x01\x00", 4) +                                       // 88,200
      std::string("\x02\x00\x10\x00", 4) + "data" + std::string("\x06\x00\x00\x00", 4) +
      std::string("\x80\x70\x80\x8f\x00\x00", 6);  // 28800, -28800, 0
  EXPECT_EQ(wav_bytes(clip), want);

  // An empty clip still gets the whole 44-byte header. Its data size is 0, and its RIFF size
  // counts only the 36 header bytes that follow the first eight.
  const std::string empty = wav_bytes({});
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(empty.substr(4, 4), std::string("\x24\x00\x00\x00", 4));
  EXPECT_EQ(empty.substr(40, 4), std::string(4, '\0'));

  const Clip& jackpot = clips()[static_cast<std::size_t>(SoundKind::Jackpot)];
  // The file is the 44-byte header plus 2 bytes per sample.
  EXPECT_EQ(wav_bytes(jackpot).size(), 44 + 2 * jackpot.size());
}

TEST(WavExport, WritesOneFilePerKindNamedAfterIt) {
  TempDir dir{kTempPrefix};
  // The export runs once with the folder given without a trailing slash and once with one, and the
  // folder is cleared before each run, so both spellings must yield the same files.
  for (const std::string& folder : {dir.path().string(), dir.path().string() + "/"}) {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    export_wav_files(folder);
    for (const KindCase& c : kKinds) {
      SCOPED_TRACE(c.name);
      const fs::path file = dir.path() / (std::string(c.name) + ".wav");
      ASSERT_TRUE(fs::exists(file));
      EXPECT_EQ(read_bytes(file), wav_bytes(clips()[static_cast<std::size_t>(c.kind)]));
    }
    // Exactly seven entries must be present: one file per kind and no leftover temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7);
  }
}

TEST(WavExport, AnEmptyFolderMeansTheCurrentOne) {
  TempDir dir{kTempPrefix};
  const fs::path before = fs::current_path();
  // The working folder is changed only around the call and restored before any expectation, so
  // later tests still run from the original folder.
  fs::current_path(dir.path());
  export_wav_files("");
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(dir.path() / "Tick.wav"));
  EXPECT_TRUE(fs::exists(dir.path() / "Pop.wav"));
}

TEST(WavExport, FailedWritesAreSkippedAndTheFolderIsNotCreated) {
  TempDir dir{kTempPrefix};
  const fs::path missing = dir.path() / "missing";
  // The folder does not exist. The export must report a failure and must not create the folder.
  Status s = export_wav_files(missing.string());
  EXPECT_FALSE(fs::exists(missing));
  ASSERT_FALSE(s.ok());  // reported, for the exit status of "--wav"
  // The error message must name a file that could not be written, here Tick.wav.
  EXPECT_NE(s.error().message.find("Tick.wav"), std::string::npos) << s.error().message;

  ScopedFakePlatform fake;
  // With every flushed write failing, the export must still try all seven kinds, as the fake's
  // call count shows, and must leave no partial file behind.
  fake->failing.insert("write_file_flushed");
  EXPECT_FALSE(export_wav_files(dir.path().string()).ok());
  EXPECT_EQ(fake->calls["write_file_flushed"], 7);  // every kind was tried
  EXPECT_TRUE(fs::is_empty(dir.path()));
  fake->failing.clear();
  // Once the failure is cleared, the same folder exports fine, so the earlier error came only from
  // the failing writes.
  EXPECT_TRUE(export_wav_files(dir.path().string()).ok());
}

}  // namespace
}  // namespace kv
