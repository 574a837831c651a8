// The sound engine: its rules driven step by step with a fake output, one run
// on real threads, and one capture of the real output through SDL's disk
// driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "audio/engine.h"
#include "platform/fake/fake_platform.h"
#include "scoped_env.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using Clock = MixerRun::Clock;

// Builds a clip of n samples that all equal value; it is returned as a shared pointer to const, so
// voices and the clip table can point at one clip.
std::shared_ptr<const Clip> constant_clip(std::size_t n, float value) {
  return std::make_shared<const Clip>(n, value);
}

// Sample i is (i mod 1000) / 1000, so values climb from 0 to 0.999 and repeat every 1,000 samples;
// a sample's value shows which position it came from, e.g. sample 2353 is 0.353.
std::shared_ptr<const Clip> ramp_clip(std::size_t n) {
  Clip c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<float>(i % 1000) / 1000.0f;
  return std::make_shared<const Clip>(std::move(c));
}

// An engine with small made-up clips, ready, at full volume, whose threads
// are recorded instead of started.
class EngineTest : public ::testing::Test {
 protected:
  // Clip k gets 1,000 × (k + 1) samples of 0.1, so each kind has its own length; the first kind,
  // Tick, is 1,000 samples long.
  EngineTest() {
    fake->audio = audio;
    for (std::size_t k = 0; k < kSoundKindCount; ++k)
      engine.shared->clips.push_back(constant_clip(1000 * (k + 1), 0.1f));
    engine.clips_ready->store(true);
    // Records each thread body instead of running it and reports start_ok, so a test can make a
    // start fail or run a recorded body itself with started[i]().
    engine.start_thread = [this](std::function<void()> body) {
      started.push_back(std::move(body));
      return start_ok;
    };
    // Volume 1 and not muted, so master_gain is 1 and play_sound accepts sounds.
    apply_volume(engine, 1.0f, false);
  }

  std::vector<Voice>& voices() { return engine.shared->voices; }

  // Appends a voice directly, bypassing play_sound; a position of 0 starts at the clip's first
  // sample.
  void add_voice(std::shared_ptr<const Clip> clip, float gain, std::size_t position = 0) {
    voices().push_back(Voice{std::move(clip), position, gain});
  }

  // Mixes exactly one buffer of kBufferFrames interleaved left/right frames, hence twice as many
  // int16 values, and keeps mix_buffer's result, whether the buffer held sound, in last_sound.
  std::vector<std::int16_t> mix_one() {
    std::vector<std::int16_t> out(kBufferFrames * 2);
    last_sound = mix_buffer(*engine.shared, out.data());
    return out;
  }

  ScopedFakePlatform fake;
  // The fake output the platform fake hands out; tests read its played buffers, open, close and
  // reset counts, and switch on its failures.
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
  AudioEngine engine;
  std::vector<std::function<void()>> started;
  bool start_ok = true;
  bool last_sound = false;
};

// While a mixer is running, a further sound joins the voice list, and start_thread is called only
// once.
TEST_F(EngineTest, PlaySoundQueuesASharedVoiceAndStartsOneMixer) {
  play_sound(engine, SoundKind::Win, 0.55f);
  ASSERT_EQ(voices().size(), 1u);
  // The voice points at the table's clip for Win, which sits at index 2.
  EXPECT_EQ(voices()[0].clip, engine.shared->clips[2]);  // shared, not copied
  EXPECT_EQ(voices()[0].position, 0u);
  EXPECT_EQ(voices()[0].gain, 0.55f);
  EXPECT_TRUE(engine.shared->running);
  play_sound(engine, SoundKind::Tick, 0.2f);
  EXPECT_EQ(voices().size(), 2u);
  EXPECT_EQ(started.size(), 1u);  // the living mixer takes the second one
}

TEST_F(EngineTest, SoundsAreDroppedBeforeTheClipsAreReadyAndWhileMuted) {
  struct Case {
    const char* what;
    bool ready;
    float volume;
    bool muted;
  };
  // Each case must leave no voice, no running flag and no recorded thread; cases run in turn
  // against the same engine.
  const Case cases[] = {
      {"not ready", false, 1.0f, false},
      {"muted", true, 1.0f, true},
      {"volume 0", true, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.clips_ready->store(c.ready);
    apply_volume(engine, c.volume, c.muted);
    play_sound(engine, SoundKind::Drum, 0.8f);
    EXPECT_TRUE(voices().empty());
    EXPECT_FALSE(engine.shared->running);
    EXPECT_TRUE(started.empty());
  }
  // Nothing plays later on their account.
  engine.clips_ready->store(true);
  apply_volume(engine, 0.5f, false);
  EXPECT_EQ(engine.shared->master_gain, 0.5f);
  play_sound(engine, SoundKind::Click, 1.0f);
  EXPECT_EQ(voices().size(), 1u);
}

// The voice list is capped at kMaxVoices, 25, and the oldest voice goes first: after gains 1 to 30
// are pushed, gains 6 to 30 remain in order, so voice i has gain i + 6.
TEST_F(EngineTest, TheTwentySixthVoiceEvictsTheOldest) {
  for (int i = 1; i <= 30; ++i) {
    play_sound(engine, SoundKind::Tick, static_cast<float>(i));
    ASSERT_LE(voices().size(), kMaxVoices);
  }
  ASSERT_EQ(voices().size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(voices()[i].gain, static_cast<float>(i + 6));
}

// A failed thread start sets no_audio_device and drops the voice, yet the next play_sound still
// calls start_thread again, giving two recorded starts.
TEST_F(EngineTest, AMixerThatCannotStartLeavesTheProgramSilent) {
  start_ok = false;
  play_sound(engine, SoundKind::Win, 1.0f);
  EXPECT_TRUE(no_audio_device(engine));
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(engine.shared->running);

  start_ok = true;  // the next sound tries again
  play_sound(engine, SoundKind::Win, 1.0f);
  EXPECT_EQ(started.size(), 2u);
  EXPECT_TRUE(engine.shared->running);
}

// When the render thread cannot start, the clips never become ready, so later sounds are dropped
// even at full volume.
TEST_F(EngineTest, ARenderThreadThatCannotStartLeavesTheProgramSilent) {
  AudioEngine fresh;
  fresh.start_thread = [](std::function<void()>) { return false; };
  start_clip_rendering(fresh);
  EXPECT_TRUE(no_audio_device(fresh));
  EXPECT_FALSE(fresh.clips_ready->load());
  apply_volume(fresh, 1.0f, false);
  play_sound(fresh, SoundKind::Tick, 1.0f);
  EXPECT_TRUE(fresh.shared->voices.empty());
}

// Rendering happens only inside the started body: ready stays false until the body runs, and then
// the table holds one clip per kind.
TEST_F(EngineTest, RenderingFillsTheTableInKindOrderThenSetsReady) {
  AudioEngine fresh;
  fresh.start_thread = [this](std::function<void()> body) {
    started.push_back(std::move(body));
    return true;
  };
  start_clip_rendering(fresh);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_FALSE(fresh.clips_ready->load());
  started[0]();
  EXPECT_TRUE(fresh.clips_ready->load());
  ASSERT_EQ(fresh.shared->clips.size(), kSoundKindCount);
  // Lengths in kind order; at 44,100 samples a second, which the 60 ms fade of 2,646 samples
  // implies, 2,205 samples is 50 ms.
  const std::size_t lengths[] = {2205, 67914, 123480, 236817, 2646, 2205, 29106};
  for (std::size_t k = 0; k < kSoundKindCount; ++k)
    EXPECT_EQ(fresh.shared->clips[k]->size(), lengths[k]);
  EXPECT_FALSE(no_audio_device(fresh));
}

// A voice with more than kFadeSamples (2,646) samples still to play is given a new clip of 2,646
// samples copied from its position and scaled by 1 − i/2646, with position reset to 0 and gain
// kept; e.g. 5,000 samples at position 2,353 leave 2,647 and fade, while at 2,354 they leave
// exactly 2,646 and are untouched.
TEST_F(EngineTest, FadeOutShortensOnlyVoicesWithMoreThanSixtyMillisecondsLeft) {
  struct Case {
    std::size_t length, position;
    bool faded;
  };
  const Case cases[] = {
      {2646, 0, false},   {2647, 0, true}, {5000, 2354, false},
      {5000, 2353, true}, {100, 0, false}, {10000, 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " at " << c.position);
    voices().clear();
    auto clip = ramp_clip(c.length);
    add_voice(clip, 0.7f, c.position);
    fade_out_all(engine);
    const Voice& v = voices()[0];
    EXPECT_EQ(v.gain, 0.7f);
    if (!c.faded) {
      EXPECT_EQ(v.clip, clip);
      EXPECT_EQ(v.position, c.position);
      continue;
    }
    ASSERT_NE(v.clip, clip);
    ASSERT_EQ(v.clip->size(), kFadeSamples);
    EXPECT_EQ(v.position, 0u);
    // The first sample has a scale factor of 1, so it equals the source sample.
    EXPECT_EQ((*v.clip)[0], (*clip)[c.position]);
    for (std::size_t i : {1u, 1000u, 2000u, 2645u})
      EXPECT_NEAR((*v.clip)[i], (*clip)[c.position + i] * (1.0 - i / 2646.0), 1e-6) << i;
  }
}

// With 640-frame buffers, four mixes play 2,560 of the fade's 2,646 samples; the fifth plays the
// last 86 in frames 0 to 85, is silent from frame 86, and the voice is removed.
TEST_F(EngineTest, AFadedVoiceEndsAfterSixtyMilliseconds) {
  add_voice(constant_clip(100000, 0.5f), 1.0f, 0);
  fade_out_all(engine);
  for (int b = 0; b < 4; ++b) mix_one();  // 2,560 of the 2,646 samples
  EXPECT_EQ(voices().size(), 1u);
  const auto last = mix_one();
  EXPECT_TRUE(voices().empty());
  EXPECT_NE(last[2 * 85], 0);  // the fade's last sample
  EXPECT_EQ(last[2 * 86], 0);
}

// Each output sample is about 32,000 × tanh(sum × master); e.g. 0.8 + 0.8 at master 0.5 gives
// tanh(0.8) ≈ 0.664, which is 21,249.
TEST_F(EngineTest, TheMixIsSoftLimitedToFullScale32000OnBothChannels) {
  struct Case {
    float a, b, master;
    std::int16_t want;
  };
  const Case cases[] = {
      {0.25f, 0.25f, 1.0f, 14787},   // tanh(0.5)
      {0.8f, 0.8f, 1.0f, 29493},     // tanh(1.6): a sum beyond 1 bends
      {-0.8f, -0.8f, 1.0f, -29493},  //
      {0.8f, 0.8f, 0.5f, 21249},     // the master gain applies before the limit
      {50.0f, 50.0f, 1.0f, 32000},   // full scale is 32,000, not 32,767
      {-50.0f, -50.0f, 1.0f, -32000}, {0.8f, 0.8f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << "+" << c.b << " x" << c.master);
    voices().clear();
    apply_volume(engine, c.master, false);
    // Both clips, of 640 and 700 samples, cover the whole buffer, so every frame carries the same
    // sum on both channels.
    add_voice(constant_clip(640, c.a), 1.0f);
    add_voice(constant_clip(700, c.b), 1.0f);
    const auto out = mix_one();
    for (std::size_t j = 0; j < kBufferFrames; ++j) {
      ASSERT_EQ(out[2 * j], c.want) << j;
      ASSERT_EQ(out[2 * j + 1], c.want) << j;
    }
    EXPECT_TRUE(last_sound);
  }
}

// The 640- and 300-sample voices end inside this buffer and are removed; the two survivors keep
// their order and both advance by 640.
TEST_F(EngineTest, MixingAdvancesVoicesAndDropsFinishedOnesInOrder) {
  add_voice(constant_clip(2000, 0.1f), 0.5f);
  add_voice(constant_clip(640, 0.1f), 0.5f);  // ends in this buffer
  add_voice(constant_clip(300, 0.1f), 0.5f);  // ends part-way
  add_voice(constant_clip(1000, 0.1f), 0.25f);
  const auto out = mix_one();
  ASSERT_EQ(voices().size(), 2u);
  EXPECT_EQ(voices()[0].clip->size(), 2000u);
  EXPECT_EQ(voices()[1].clip->size(), 1000u);
  EXPECT_EQ(voices()[0].position, 640u);
  EXPECT_EQ(voices()[1].position, 640u);
  // Frame 299 still has the 300-sample voice: 3 × 0.05 + 0.025 = 0.175; from frame 300 it is gone,
  // leaving 0.125.
  EXPECT_EQ(out[2 * 299], limit_sample(0.1f * 0.5f * 3 + 0.1f * 0.25f, 1.0f));
  EXPECT_EQ(out[2 * 300], limit_sample(0.1f * 0.5f * 2 + 0.1f * 0.25f, 1.0f));
}

TEST_F(EngineTest, SilenceIsJudgedBeforeTheMasterGain) {
  // A voice at gain 0 is silent; a muted voice is sound that cannot be heard.
  add_voice(constant_clip(5000, 0.5f), 0.0f);
  // The gain-0 voice makes last_sound false, but its position still advances by a whole buffer.
  auto out = mix_one();
  EXPECT_FALSE(last_sound);
  EXPECT_EQ(voices()[0].position, 640u);

  voices().clear();
  add_voice(constant_clip(5000, 0.5f), 1.0f);
  // Muted: the voice counts as sound and advances, but the output is 0.
  apply_volume(engine, 0.8f, true);
  out = mix_one();
  EXPECT_TRUE(last_sound);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(voices()[0].position, 640u);  // it runs to its end unheard

  voices().clear();
  apply_volume(engine, 1.0f, false);
  Clip broken(10, 0.0f);
  // A NaN at sample 3; out[6] is the left channel of frame 3.
  broken[3] = NAN;
  add_voice(std::make_shared<const Clip>(broken), 1.0f);
  out = mix_one();
  EXPECT_TRUE(last_sound);  // not-a-number counts as sound
  EXPECT_EQ(out[6], 0);     // but plays as silence
}

// mixer_thread runs on the test's own thread; when the fake refuses to open the output, it sets
// the flag, drops the voices and clears running before returning.
TEST_F(EngineTest, NoDeviceDropsTheVoicesAndSetsTheFlagUntilAStartSucceeds) {
  fake->failing.insert("open_audio_output");
  engine.shared->running = true;
  add_voice(constant_clip(5000, 0.5f), 1.0f);
  mixer_thread(engine.shared);  // ends at once, on this thread
  EXPECT_TRUE(no_audio_device(engine));
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(engine.shared->running);

  fake->failing.clear();
  MixerRun run(engine.shared);
  // A successful start on a working device clears no_audio_device again.
  ASSERT_TRUE(run.start(Clock::now()));
  EXPECT_FALSE(no_audio_device(engine));
}

// Without a device every sound would start a mixer that looks for one again
// (a search the system logs each time): the next look waits a few seconds,
// and the missing device is told once on standard error.
TEST_F(EngineTest, AMissingDeviceIsLookedForAgainOnlyAfterAWhileAndToldOnce) {
  fake->failing.insert("open_audio_output");
  testing::internal::CaptureStderr();
  play_sound(engine, SoundKind::Tick, 1.0f);
  ASSERT_EQ(started.size(), 1u);
  started[0]();  // the mixer finds no device
  const auto found = Clock::now();
  EXPECT_TRUE(no_audio_device(engine));
  // During the wait, 50 more sounds start no mixer and leave no voice behind.
  for (int i = 0; i < 50; ++i) play_sound(engine, SoundKind::Tick, 1.0f);
  EXPECT_EQ(started.size(), 1u) << "no mixer before the next look is due";
  EXPECT_TRUE(voices().empty());
  // The next look is allowed only once kDeviceRetry has passed since the failure.
  EXPECT_FALSE(device_may_be_tried(*engine.shared, found));
  EXPECT_TRUE(device_may_be_tried(*engine.shared, found + kDeviceRetry));

  // An empty retry time makes the next look due at once.
  engine.shared->device_retry_at = {};  // the few seconds have passed
  play_sound(engine, SoundKind::Tick, 1.0f);
  ASSERT_EQ(started.size(), 2u);
  started[1]();
  // Two failed opens, yet standard error holds the program's line only once.
  EXPECT_EQ(fake->calls["open_audio_output"], 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "沒有音效裝置：程式照常執行，只是沒有聲音\n");

  // A device that comes back plays at its next look.
  fake->failing.clear();
  engine.shared->device_retry_at = {};
  play_sound(engine, SoundKind::Tick, 1.0f);
  ASSERT_EQ(started.size(), 3u);
  MixerRun run(engine.shared);
  ASSERT_TRUE(run.start(Clock::now()));
  EXPECT_FALSE(no_audio_device(engine));
}

TEST_F(EngineTest, ABufferThatCannotBePreparedClosesTheDevice) {
  // The fake's prepare step fails while start is setting up buffers.
  audio->fail_prepare_at = 2;
  engine.shared->running = true;
  add_voice(constant_clip(5000, 0.5f), 1.0f);
  MixerRun run(engine.shared);
  EXPECT_FALSE(run.start(Clock::now()));
  EXPECT_TRUE(no_audio_device(engine));
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(engine.shared->running);
  // The device that was opened is closed again, and nothing was played.
  EXPECT_EQ(audio->opened, 1);
  EXPECT_EQ(audio->closed, 1);
  EXPECT_TRUE(audio->played.empty());
}

// A failed queue write ends the pass and drops the voices, but no_audio_device stays false because
// the device did open.
TEST_F(EngineTest, AFailedWriteEndsTheRunButKeepsTheDeviceFlag) {
  engine.shared->running = true;
  MixerRun run(engine.shared);
  const auto t0 = Clock::now();
  ASSERT_TRUE(run.start(t0));
  audio->fail_queue = true;
  add_voice(constant_clip(50000, 0.5f), 1.0f);
  EXPECT_FALSE(run.pass(t0 + 1ms));
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(engine.shared->running);
  EXPECT_FALSE(no_audio_device(engine));
  run.close();
  EXPECT_EQ(audio->closed, 1);
  // close resets the output at least once and closes it once.
  EXPECT_GE(audio->resets, 1);
}

// The ring holds five buffers; with play_at_once false a buffer stays queued until the fake erases
// it, so each pass refills only freed buffers.
TEST_F(EngineTest, OnlyBuffersThatFinishedPlayingAreRefilled) {
  audio->play_at_once = false;
  engine.shared->running = true;
  add_voice(ramp_clip(100000), 1.0f);
  MixerRun run(engine.shared);
  const auto t0 = Clock::now();
  ASSERT_TRUE(run.start(t0));
  ASSERT_TRUE(run.pass(t0));
  EXPECT_EQ(audio->played.size(), 5u);
  ASSERT_TRUE(run.pass(t0 + 3ms));
  EXPECT_EQ(audio->played.size(), 5u);  // the whole ring is still queued
  // Freeing buffer 2 lets the next pass queue a sixth buffer, which carries frames 3,200 to 3,839
  // and moves the voice to 3,840.
  audio->queued.erase(2);
  ASSERT_TRUE(run.pass(t0 + 6ms));
  ASSERT_EQ(audio->played.size(), 6u);
  // Consecutive buffers carry consecutive stretches of the voice.
  EXPECT_EQ(voices()[0].position, 6 * kBufferFrames);
  EXPECT_EQ(audio->played[5][0], limit_sample((*voices()[0].clip)[5 * kBufferFrames], 1.0f));
}

TEST_F(EngineTest, TheMixerStopsAfterFifteenSecondsOfSilenceAndTheNextSoundRestartsIt) {
  play_sound(engine, SoundKind::Tick, 1.0f);  // 1,000 samples
  ASSERT_EQ(started.size(), 1u);
  MixerRun run(engine.shared);  // stands in for the recorded thread
  const auto t0 = Clock::now();
  ASSERT_TRUE(run.start(t0));
  // The 1,000-sample tick fits in the ring, so this single pass mixes it all and removes the
  // voice.
  ASSERT_TRUE(run.pass(t0 + 1s));  // the tick is mixed: the last sound is at 1 s
  EXPECT_TRUE(voices().empty());
  EXPECT_TRUE(run.pass(t0 + 15s));
  EXPECT_TRUE(run.pass(t0 + 15999ms));
  EXPECT_TRUE(engine.shared->running);
  // The mixer stops once 15 s have passed since the last sound at 1 s: 15.999 s still runs, and 16
  // s stops it.
  EXPECT_FALSE(run.pass(t0 + 16s));
  EXPECT_FALSE(engine.shared->running);
  run.close();
  EXPECT_EQ(audio->closed, 1);

  play_sound(engine, SoundKind::Tick, 1.0f);
  EXPECT_EQ(started.size(), 2u);
  EXPECT_TRUE(engine.shared->running);
}

TEST_F(EngineTest, AnInaudibleVoiceKeepsTheMixerAlive) {
  engine.shared->running = true;
  // 6,400 samples at gain 0: two passes of five 640-frame buffers, so the voice is heard as
  // silence only.
  add_voice(constant_clip(kBufferFrames * 5 * 2, 0.5f), 0.0f);  // two passes long
  MixerRun run(engine.shared);
  const auto t0 = Clock::now();
  ASSERT_TRUE(run.start(t0));
  EXPECT_TRUE(run.pass(t0 + 20s));  // silent for 20 s, but a voice is left
  EXPECT_TRUE(engine.shared->running);
  // The second pass ends the voice, and with more than 15 s of silence the run stops.
  EXPECT_FALSE(run.pass(t0 + 21s));  // the voice has ended
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(engine.shared->running);
}

// ---- Real threads ----

template <class Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  // Polls pred every 2 ms and returns false once the limit has passed; the limit can be overrun by
  // up to one sleep.
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Uses the engine's own thread starter, so rendering and mixing run on real threads.
TEST(EngineThreads, RenderThenPlayOnRealThreads) {
  ScopedFakePlatform fake;
  auto audio = std::make_shared<FakeAudio>();
  fake->audio = audio;
  AudioEngine engine;
  apply_volume(engine, 1.0f, false);
  start_clip_rendering(engine);
  // Rendering every clip can be slow, hence the longer 60 s limit.
  ASSERT_TRUE(wait_for([&] { return engine.clips_ready->load(); }, 60000ms));

  play_sound(engine, SoundKind::Click, 0.5f);
  // The expected samples are rendered again here, so the test relies on render_clip giving the
  // same samples on each call.
  const Clip click = render_clip(SoundKind::Click);
  ASSERT_TRUE(wait_for([&] {
    // played is written by the mixer thread, so it is read only under the fake's mutex.
    std::lock_guard<std::mutex> hold(audio->mutex);
    return audio->played.size() >= 5;
  }));
  {
    std::lock_guard<std::mutex> hold(audio->mutex);
    for (std::size_t i = 0; i < click.size(); ++i) {
      const auto& buffer = audio->played[i / kBufferFrames];
      // Left channel of each frame, taken from buffer i / kBufferFrames at frame i mod
      // kBufferFrames.
      ASSERT_EQ(buffer[2 * (i % kBufferFrames)], limit_sample(click[i] * 0.5f, 1.0f)) << i;
    }
    audio->fail_queue = true;  // ends the mixer without waiting for the idle stop
  }
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard<std::mutex> hold(audio->mutex);
    return audio->closed == 1;
  }));
  EXPECT_FALSE(engine.shared->running);
}

// ---- The real output ----

using test_support::ScopedEnv;

TEST(EngineOutput, AnUnusableAudioSystemMeansNoDevice) {
  // An unknown SDL driver must make opening fail quickly, under 2 s, with the same outcome as a
  // missing device.
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  AudioEngine engine;
  engine.shared->running = true;
  engine.shared->voices.push_back(Voice{constant_clip(100, 0.5f), 0, 1.0f});
  const auto t0 = Clock::now();
  mixer_thread(engine.shared);
  EXPECT_LT(Clock::now() - t0, 2s);
  EXPECT_TRUE(no_audio_device(engine));
  EXPECT_TRUE(engine.shared->voices.empty());
  EXPECT_FALSE(engine.shared->running);
}

// ALSA with no sound card: its search logs eight lines each time; the run
// prints only the program's own line, however often it looks.
TEST(EngineOutput, NoSoundCardPrintsOneLine) {
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  AudioEngine engine;
  testing::internal::CaptureStderr();
  // Each look re-arms running, adds a voice and clears the retry time, so mixer_thread really
  // searches again.
  for (int look = 0; look < 3; ++look) {
    engine.shared->running = true;
    engine.shared->voices.push_back(Voice{constant_clip(100, 0.5f), 0, 1.0f});
    engine.shared->device_retry_at = {};
    mixer_thread(engine.shared);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // On a machine with a working ALSA device there is no failure to report, so the test is skipped.
  if (!no_audio_device(engine)) GTEST_SKIP() << "this machine has an ALSA device";
  EXPECT_EQ(said, "沒有音效裝置：程式照常執行，只是沒有聲音\n");
}

TEST(EngineOutput, APlayedClipReachesTheDevice) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs from sharing a file; the file is removed before and after
  // use.
  const fs::path raw =
      fs::temp_directory_path() / ("kv-audio-disk-" + std::to_string(::getpid()) + ".raw");
  fs::remove(raw);
  // SDL's disk driver writes the device's output to the file named by SDL_DISKAUDIOFILE.
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());

  AudioEngine engine;
  // Only the click is in the table, at index 0; the voice is added directly, so clips_ready is
  // never needed.
  engine.shared->clips.push_back(std::make_shared<const Clip>(render_clip(SoundKind::Click)));
  engine.shared->running = true;
  engine.shared->voices.push_back(Voice{engine.shared->clips[0], 0, 0.8f});
  apply_volume(engine, 0.9f, false);
  {
    MixerRun run(engine.shared);
    if (!run.start(Clock::now())) GTEST_SKIP() << "SDL has no disk audio driver here";
    // The 60 ms click fits in the ring, so it is queued whole in the first
    // pass and a busy machine cannot break it up; then some silence.
    const auto end = Clock::now() + 300ms;
    // Passes repeat at the mixer's own poll interval for 300 ms, so the click is followed by
    // silence.
    while (Clock::now() < end) {
      ASSERT_TRUE(run.pass(Clock::now()));
      std::this_thread::sleep_for(kMixerPoll);
    }
    EXPECT_TRUE(engine.shared->voices.empty());
    run.close();
  }
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  fs::remove(raw);
  // The file is read as native-order 16-bit stereo samples; an odd trailing byte is dropped.
  std::vector<std::int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);

  const Clip& click = *engine.shared->clips[0];
  std::vector<std::int16_t> want(click.size());
  // Expected output is the click at voice gain 0.8, limited with master 0.9.
  for (std::size_t i = 0; i < click.size(); ++i) want[i] = limit_sample(click[i] * 0.8f, 0.9f);
  // lead counts the click's own leading zero samples, since silence before the first sound cannot
  // be told apart from them.
  const std::size_t lead = static_cast<std::size_t>(
      std::find_if(want.begin(), want.end(), [](std::int16_t s) { return s != 0; }) - want.begin());
  std::size_t frame = 0;
  while (frame * 2 < pcm.size() && pcm[frame * 2] == 0) ++frame;
  ASSERT_GE(frame, lead) << "no sound reached the device";
  // The clip begins lead frames before the first nonzero frame in the file.
  const std::size_t first = frame - lead;
  // The whole clip must lie inside the captured file.
  ASSERT_LE((first + want.size()) * 2, pcm.size()) << "the clip was cut short";
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(pcm[(first + i) * 2], want[i]) << "frame " << i;
    ASSERT_EQ(pcm[(first + i) * 2 + 1], want[i]) << "frame " << i;
  }
}

}  // namespace
}  // namespace kv
