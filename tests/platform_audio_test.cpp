// The system's waveform output, where this machine has one: buffers play in
// order and finish, and a reset drops what is queued. Without a device the
// output is absent and the sound engine goes on without it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kv {
namespace {

bool wait_until_done(AudioOutput& out, std::initializer_list<int> buffers) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    bool any = false;
    for (int b : buffers) any = any || out.is_queued(b);
    if (!any) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::unique_ptr<AudioOutput> open_output() {
  if (auto out = native_platform().open_audio_output(44100, 2)) return out;
  // Without a sound card (CI), SDL's silent device still plays in real time on
  // Linux; elsewhere the variable is read by nobody.
  putenv(const_cast<char*>("SDL_AUDIODRIVER=dummy"));
  return native_platform().open_audio_output(44100, 2);
}

TEST(AudioOutputDevice, QueuedBuffersFinishAndResetDropsThem) {
  std::unique_ptr<AudioOutput> out = open_output();
  if (!out) GTEST_SKIP() << "no audio output device on this machine";
  // 20 ms of silence each, as the engine's ring holds them.
  std::vector<std::int16_t> a(2 * 882), b(2 * 882);
  ASSERT_TRUE(out->prepare(0, a.data(), 882));
  ASSERT_TRUE(out->prepare(1, b.data(), 882));
  EXPECT_FALSE(out->is_queued(0));
  EXPECT_FALSE(out->queue(7));  // never prepared

  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(out->queue(0));
    ASSERT_TRUE(out->queue(1));
    EXPECT_TRUE(wait_until_done(*out, {0, 1}));
  }

  std::vector<std::int16_t> long_buffer(2 * 44100);  // a second: still playing at the reset
  ASSERT_TRUE(out->prepare(2, long_buffer.data(), 44100));
  ASSERT_TRUE(out->queue(2));
  out->reset();
  EXPECT_FALSE(out->is_queued(2));
  // The output goes on after a reset.
  ASSERT_TRUE(out->queue(0));
  EXPECT_TRUE(wait_until_done(*out, {0}));
}

}  // namespace
}  // namespace kv
