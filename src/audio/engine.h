// The sound engine: plays the rendered clips, any number overlapping, through
// the platform's audio output.
//
// Sections: shared state, the engine and its GUI-thread calls, the threads,
// the mixer's steps (callable one by one, for tests).
//
// Threads: the GUI thread calls play_sound, fade_out_all, apply_volume and
// no_audio_device; one thread renders the clips at start; a mixer thread,
// started by the first sound and ending itself after 15 s of silence, owns the
// device. They share one AudioShared and touch it only under its lock; the
// mixer holds the lock just long enough to mix one buffer, never while it talks
// to the device or sleeps, so the GUI thread never waits on the device.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/synth.h"
#include "platform/platform.h"

namespace kv {

inline constexpr std::size_t kMaxVoices = 25;
inline constexpr std::size_t kFadeSamples = 2646;  // 60 ms
inline constexpr int kRingBuffers = 5;
inline constexpr std::size_t kBufferFrames = 640;  // stereo frames, 14.5 ms
inline constexpr std::chrono::milliseconds kMixerPoll{3};
inline constexpr std::chrono::seconds kIdleStop{15};
// After a failed open, the device is looked for again at the earliest this
// long after: each look costs the mixer a start and the system its search.
inline constexpr std::chrono::seconds kDeviceRetry{5};

// One playing sound.
struct Voice {
  std::shared_ptr<const Clip> clip;  // the table's clip, or a fade-out copy
  std::size_t position = 0;          // next sample to play
  float gain = 0.0f;                 // the caller's gain
};

// Everything the threads share; every field only under `lock`.
struct AudioShared {
  std::mutex lock;
  std::vector<std::shared_ptr<const Clip>> clips;  // indexed by SoundKind
  std::vector<Voice> voices;                       // oldest first, at most 25
  float master_gain = 0.0f;                        // the volume, 0 when muted
  bool no_device = false;  // the last attempt to play found no usable device
  bool running = false;    // a mixer thread is alive
  // While no_device, sounds before this time are dropped without a look.
  std::chrono::steady_clock::time_point device_retry_at{};
  bool told_no_device = false;  // the missing device was reported on standard error
};

// Starts `body` on a thread of its own; false when the system refuses one.
using ThreadStarter = std::function<bool(std::function<void()> body)>;
bool start_detached_thread(std::function<void()> body);

struct AudioEngine {
  std::shared_ptr<AudioShared> shared = std::make_shared<AudioShared>();
  // Set once the clip table is filled; never cleared.
  std::shared_ptr<std::atomic<bool>> clips_ready = std::make_shared<std::atomic<bool>>(false);
  // How the engine starts its threads. Tests put in one that records the
  // bodies instead of running them (it must not run them inline: play_sound
  // holds the lock while it starts the mixer).
  ThreadStarter start_thread = start_detached_thread;
};

// ---- GUI-thread calls ----

// Starts the thread that renders the clips. When it cannot be started the
// program goes on without sound: no_device is set and nothing ever plays.
void start_clip_rendering(AudioEngine& engine);

// Queues one sound. Dropped (not kept for later) before the clips are ready
// and while the master gain is 0; the 26th voice evicts the oldest.
void play_sound(AudioEngine& engine, SoundKind kind, float gain);

// Every voice with more than 60 ms left plays only a 60 ms fade from where it
// is; shorter ones play on.
void fade_out_all(AudioEngine& engine);

bool no_audio_device(AudioEngine& engine);

// Whether a sound at `now` may start a mixer, which looks for the device: not
// while a device found missing is not due for another look yet.
bool device_may_be_tried(const AudioShared& shared, std::chrono::steady_clock::time_point now);

// The master gain becomes 0 when muted, else `volume` (0 to 1).
void apply_volume(AudioEngine& engine, float volume, bool muted);

// ---- Thread bodies ----

void render_clips_thread(std::shared_ptr<AudioShared> shared,
                         std::shared_ptr<std::atomic<bool>> clips_ready);
void mixer_thread(std::shared_ptr<AudioShared> shared);

// ---- The mixer's steps ----

// Mixes the next 640 samples of every voice into `out` (640 stereo frames,
// both channels alike), drops the voices that have ended, and tells whether
// the buffer carries sound (judged before the master gain).
bool mix_buffer(AudioShared& shared, std::int16_t* out);

// A mix value as a 16-bit sample: tanh soft limit, full scale 32,000.
std::int16_t limit_sample(float mix, float master_gain);

// One mixer run, from opening the device to closing it. mixer_thread is
// start, then pass every 3 ms while it says so, then close.
class MixerRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MixerRun(std::shared_ptr<AudioShared> shared);
  ~MixerRun();
  MixerRun(const MixerRun&) = delete;
  MixerRun& operator=(const MixerRun&) = delete;

  // Opens the output and prepares the ring. False when the run is already over
  // (no device: the voices are dropped and `running` cleared).
  bool start(Clock::time_point now);
  // Refills and queues every buffer that has finished playing, then the idle
  // test. False when the run is over (`running` cleared); then call close.
  bool pass(Clock::time_point now);
  // Stops the output and closes it.
  void close();

 private:
  void end_run();  // drops the voices and clears `running`
  // No usable device: drops the voices, clears `running`, sets no_device
  // until the next look is due, and says so on standard error once.
  void found_no_device(Clock::time_point now);

  std::shared_ptr<AudioShared> shared_;
  std::array<std::array<std::int16_t, kBufferFrames * 2>, kRingBuffers> buffers_{};
  std::unique_ptr<AudioOutput> output_;  // after buffers_: it goes first
  Clock::time_point last_sound_{};
};

}  // namespace kv
