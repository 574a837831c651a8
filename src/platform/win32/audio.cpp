// The waveform-audio output (WinMM waveOut) with no callback: each buffer of
// the caller's ring has its own prepared header, and a buffer is done playing
// once the driver has set WHDR_DONE on it, which the caller polls.

// windows.h first: the other system headers need what it declares.
// clang-format off
#include <windows.h>
// clang-format on
#include <mmsystem.h>

#include <map>
#include <memory>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

class WaveOutOutput final : public AudioOutput {
 public:
  WaveOutOutput(HWAVEOUT device, int channels) : device_(device), channels_(channels) {}

  ~WaveOutOutput() override {
    waveOutReset(device_);
    for (auto& [index, b] : buffers_)
      if (b->prepared) waveOutUnprepareHeader(device_, &b->header, sizeof(WAVEHDR));
    waveOutClose(device_);
  }

  bool prepare(int index, const std::int16_t* samples, std::size_t frames) override {
    const std::size_t bytes = frames * static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
    if (samples == nullptr || bytes == 0 || bytes > MAXDWORD) return false;
    auto& slot = buffers_[index];
    if (slot && slot->prepared) {
      if (is_queued(index)) return false;
      waveOutUnprepareHeader(device_, &slot->header, sizeof(WAVEHDR));
    }
    // Headers stay at one address from prepare to unprepare, as the driver
    // keeps a pointer to them.
    slot = std::make_unique<Buffer>();
    slot->header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples));
    slot->header.dwBufferLength = static_cast<DWORD>(bytes);
    slot->prepared =
        waveOutPrepareHeader(device_, &slot->header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    return slot->prepared;
  }

  bool queue(int index) override {
    Buffer* b = find(index);
    if (!b) return false;
    if (waveOutWrite(device_, &b->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
    b->written = true;
    return true;
  }

  bool is_queued(int index) override {
    Buffer* b = find(index);
    if (!b || !b->written) return false;
    // The driver's thread sets the flag: read it afresh each time.
    const DWORD flags = *static_cast<volatile DWORD*>(&b->header.dwFlags);
    if (flags & WHDR_DONE) {
      b->written = false;
      return false;
    }
    return true;
  }

  void reset() override {
    waveOutReset(device_);  // marks every queued header done
    for (auto& [index, b] : buffers_) b->written = false;
  }

 private:
  struct Buffer {
    WAVEHDR header{};
    bool prepared = false;
    bool written = false;
  };
  Buffer* find(int index) {
    auto it = buffers_.find(index);
    return it == buffers_.end() || !it->second || !it->second->prepared ? nullptr
                                                                        : it->second.get();
  }

  HWAVEOUT device_;
  int channels_;
  std::map<int, std::unique_ptr<Buffer>> buffers_;
};

}  // namespace

std::unique_ptr<AudioOutput> Win32InterfacePlatform::open_audio_output(int sample_rate,
                                                                       int channels) {
  if (sample_rate <= 0 || channels <= 0 || channels > 8) return nullptr;
  WAVEFORMATEX fmt{};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = static_cast<WORD>(channels);
  fmt.nSamplesPerSec = static_cast<DWORD>(sample_rate);
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = static_cast<WORD>(channels * 2);
  fmt.nAvgBytesPerSec = fmt.nSamplesPerSec * fmt.nBlockAlign;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    return nullptr;
  return std::make_unique<WaveOutOutput>(device, channels);
}

}  // namespace kv
