// Sections: threads, GUI-thread calls, mixing one buffer, the mixer run.
#include "audio/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

namespace kv {

// ---- Threads ----

bool start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (...) {  // std::system_error when the system has no thread to give
    return false;
  }
}

void render_clips_thread(std::shared_ptr<AudioShared> shared,
                         std::shared_ptr<std::atomic<bool>> clips_ready) {
  std::vector<std::shared_ptr<const Clip>> table;
  try {
    table.reserve(kSoundKindCount);
    for (std::size_t k = 0; k < kSoundKindCount; ++k)
      table.push_back(std::make_shared<const Clip>(render_clip(static_cast<SoundKind>(k))));
  } catch (...) {  // out of memory: run on without sound
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->no_device = true;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->clips.swap(table);
  }
  table.clear();  // the old table goes outside the lock
  clips_ready->store(true, std::memory_order_release);
}

void mixer_thread(std::shared_ptr<AudioShared> shared) {
  try {
    MixerRun run(shared);
    if (!run.start(MixerRun::Clock::now())) return;
    while (run.pass(MixerRun::Clock::now())) std::this_thread::sleep_for(kMixerPoll);
    run.close();
  } catch (...) {
    // Only opening the output allocates: treat it as having no device, and
    // let the next sound try again.
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->no_device = true;
    shared->voices.clear();
    shared->running = false;
  }
}

// ---- GUI-thread calls ----

void start_clip_rendering(AudioEngine& engine) {
  auto shared = engine.shared;
  auto ready = engine.clips_ready;
  if (!engine.start_thread([shared, ready] { render_clips_thread(shared, ready); })) {
    std::lock_guard<std::mutex> hold(engine.shared->lock);
    engine.shared->no_device = true;
  }
}

void play_sound(AudioEngine& engine, SoundKind kind, float gain) {
  if (!engine.clips_ready->load(std::memory_order_acquire)) return;
  AudioShared& s = *engine.shared;
  std::lock_guard<std::mutex> hold(s.lock);
  if (!(s.master_gain > 0.0f)) return;
  const auto index = static_cast<std::size_t>(kind);
  if (index >= s.clips.size() || !s.clips[index]) return;
  if (!s.running && !device_may_be_tried(s, std::chrono::steady_clock::now())) return;
  if (s.voices.size() > kMaxVoices - 1) s.voices.erase(s.voices.begin());
  s.voices.push_back(Voice{s.clips[index], 0, gain});
  if (!s.running) {
    s.running = true;
    auto shared = engine.shared;
    if (!engine.start_thread([shared] { mixer_thread(shared); })) {
      // No thread, no mixer: the program runs on silently.
      s.no_device = true;
      s.voices.clear();
      s.running = false;
    }
  }
}

void fade_out_all(AudioEngine& engine) {
  AudioShared& s = *engine.shared;
  std::lock_guard<std::mutex> hold(s.lock);
  for (Voice& v : s.voices) {
    if (!v.clip || v.clip->size() <= v.position + kFadeSamples) continue;
    auto faded = std::make_shared<Clip>(kFadeSamples);
    const float* from = v.clip->data() + v.position;
    for (std::size_t i = 0; i < kFadeSamples; ++i)
      (*faded)[i] = from[i] * (1.0f - static_cast<float>(i) / static_cast<float>(kFadeSamples));
    v.clip = std::move(faded);
    v.position = 0;
  }
}

bool no_audio_device(AudioEngine& engine) {
  std::lock_guard<std::mutex> hold(engine.shared->lock);
  return engine.shared->no_device;
}

bool device_may_be_tried(const AudioShared& shared, std::chrono::steady_clock::time_point now) {
  return !shared.no_device || now >= shared.device_retry_at;
}

void apply_volume(AudioEngine& engine, float volume, bool muted) {
  const float gain = muted ? 0.0f : volume;
  std::lock_guard<std::mutex> hold(engine.shared->lock);
  engine.shared->master_gain = gain;
}

// ---- Mixing one buffer ----

std::int16_t limit_sample(float mix, float master_gain) {
  const float v = std::tanh(mix * master_gain) * 32000.0f;
  if (std::isnan(v)) return 0;  // a broken sample plays as silence, not as undefined noise
  return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

bool mix_buffer(AudioShared& shared, std::int16_t* out) {
  std::array<float, kBufferFrames> mix{};
  bool sound = false;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    for (Voice& v : shared.voices) {
      if (!v.clip || v.position >= v.clip->size()) continue;
      const std::size_t k = std::min(v.clip->size() - v.position, kBufferFrames);
      const float* from = v.clip->data() + v.position;
      for (std::size_t j = 0; j < k; ++j) mix[j] = from[j] * v.gain + mix[j];
      v.position += k;
    }
    std::erase_if(shared.voices,
                  [](const Voice& v) { return !v.clip || v.position >= v.clip->size(); });
    for (std::size_t j = 0; j < kBufferFrames; ++j) {
      const std::int16_t s = limit_sample(mix[j], shared.master_gain);
      out[2 * j] = s;
      out[2 * j + 1] = s;
      if (mix[j] != 0.0f) sound = true;  // true for NaN as well
    }
  }
  return sound;
}

// ---- The mixer run ----

MixerRun::MixerRun(std::shared_ptr<AudioShared> shared) : shared_(std::move(shared)) {}

MixerRun::~MixerRun() { close(); }

void MixerRun::end_run() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->voices.clear();
  shared_->running = false;
}

void MixerRun::found_no_device(Clock::time_point now) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->no_device = true;
    shared_->device_retry_at = now + kDeviceRetry;
    tell = !std::exchange(shared_->told_no_device, true);
    shared_->voices.clear();
    shared_->running = false;
  }
  // Once a run: the draw goes on in silence, and the menu bar says so too.
  if (tell) std::fputs("沒有音效裝置：程式照常執行，只是沒有聲音\n", stderr);
}

bool MixerRun::start(Clock::time_point now) {
  output_ = platform().open_audio_output(kSampleRate, 2);
  if (!output_) {
    found_no_device(now);
    return false;
  }
  bool prepared = true;
  for (int i = 0; i < kRingBuffers && prepared; ++i)
    prepared = output_->prepare(i, buffers_[i].data(), kBufferFrames);
  if (!prepared) {
    close();
    found_no_device(now);
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->no_device = false;  // a good start clears an earlier failure
  }
  last_sound_ = now;
  return true;
}

bool MixerRun::pass(Clock::time_point now) {
  if (!output_) return false;
  bool write_failed = false;
  for (int i = 0; i < kRingBuffers; ++i) {
    if (output_->is_queued(i)) continue;
    if (mix_buffer(*shared_, buffers_[i].data())) last_sound_ = now;
    if (!output_->queue(i)) {
      write_failed = true;
      break;
    }
  }
  // The idle test runs whether or not anything was refilled, so a mixer with
  // nothing to play still ends 15 s after its last audible buffer.
  if (now - last_sound_ >= kIdleStop) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->voices.empty()) {
      shared_->running = false;
      return false;
    }
  }
  if (write_failed) {
    end_run();  // no_device stays as it was: the device did open
    return false;
  }
  return true;
}

void MixerRun::close() {
  if (!output_) return;
  output_->reset();
  output_.reset();
}

}  // namespace kv
