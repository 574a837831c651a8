// The audio output on Linux: an SDL2 audio device fed by pushing buffers with
// SDL_QueueAudio. SDL copies the bytes at once; a buffer counts as queued
// until the device has played past its last byte, which we learn from the
// size of SDL's queue, so the caller's ring paces itself as with waveOut.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <deque>
#include <map>

#include "platform/posix/posix_platform.h"

namespace kv {

namespace {

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput(SDL_AudioDeviceID device, int channels) : device_(device), channels_(channels) {}

  ~SdlAudioOutput() override {
    SDL_CloseAudioDevice(device_);
    // Each output holds the audio subsystem once, so the last one to close
    // shuts it down and the next open looks for a device afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool prepare(int index, const std::int16_t* samples, std::size_t frames) override {
    if (samples == nullptr) return false;
    buffers_[index] = Buffer{samples, frames * static_cast<std::size_t>(channels_) * 2};
    return true;
  }

  bool queue(int index) override {
    auto it = buffers_.find(index);
    if (it == buffers_.end()) return false;
    const auto bytes = static_cast<Uint32>(it->second.bytes);
    if (SDL_QueueAudio(device_, it->second.samples, bytes) != 0) return false;
    total_ += bytes;
    pending_.push_back(Pending{index, total_});
    return true;
  }

  bool is_queued(int index) override {
    const std::uint64_t waiting = SDL_GetQueuedAudioSize(device_);
    const std::uint64_t played = waiting >= total_ ? 0 : total_ - waiting;
    while (!pending_.empty() && pending_.front().end <= played) pending_.pop_front();
    for (const Pending& p : pending_)
      if (p.index == index) return true;
    return false;
  }

  void reset() override {
    SDL_ClearQueuedAudio(device_);
    pending_.clear();
    total_ = 0;
  }

 private:
  struct Buffer {
    const std::int16_t* samples = nullptr;
    std::size_t bytes = 0;
  };
  struct Pending {
    int index;
    std::uint64_t end;  // queue offset just past this buffer's last byte
  };

  SDL_AudioDeviceID device_;
  int channels_;
  std::map<int, Buffer> buffers_;
  std::deque<Pending> pending_;
  std::uint64_t total_ = 0;  // bytes queued since the last reset
};

void drop_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every step of a failed search for a device (eight lines without
// a sound card) to standard error, each time SDL looks; the engine says once
// that there is no device instead. Its error handler is process-wide, so it is
// set in the library SDL loads as well. Where there is no ALSA, nothing to do.
void quiet_alsa_errors() {
  static const bool done = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return false;
    using SetHandler = int (*)(decltype(&drop_alsa_error));
    auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (!set) return false;
    set(drop_alsa_error);
    return true;  // the library stays loaded: the handler lives in it
  }();
  (void)done;
}

}  // namespace

std::unique_ptr<AudioOutput> PosixInterfacePlatform::open_audio_output(int sample_rate,
                                                                       int channels) {
  if (sample_rate <= 0 || channels <= 0 || channels > 8) return nullptr;
  quiet_alsa_errors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  // A device period well below the caller's ring, so a few queued buffers
  // keep it fed without gaps.
  want.samples = 512;
  want.callback = nullptr;  // push mode
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(device, 0);
  return std::make_unique<SdlAudioOutput>(device, channels);
}

}  // namespace kv
