// The program's sounds, rendered from fixed recipes into mono clips at
// 44,100 samples per second. Nothing here touches a device or a file:
// rendering is a pure function of the kind, the same samples on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

// The clip table's order; the value is the index into it.
enum class SoundKind : std::uint8_t {
  Tick = 0,     // pointer tick
  Drum = 1,     // drum roll ending in a cymbal
  Win = 2,      // opening hit, six-note fanfare, four bells
  Jackpot = 3,  // opening hit, long fanfare, second gong, applause, bells
  Click = 4,    // 880 Hz click
  Ball = 5,     // ball knock
  Pop = 6,      // rising chirp and three dings
};

inline constexpr std::size_t kSoundKindCount = 7;
inline constexpr int kSampleRate = 44100;

// Mono single-precision samples; never changed once rendered.
using Clip = std::vector<float>;

// "Tick", "Drum", ... : also the file name of the kind's WAV export.
std::string_view sound_kind_name(SoundKind kind);

// Renders the kind's recipe and limits its peak to 0.9.
Clip render_clip(SoundKind kind);

// Building blocks: each adds one component into `clip` from `start` seconds
// on, growing the clip with zeros as needed.
void synth_kick(Clip& clip, float start, float gain);
void synth_noise_burst(Clip& clip, float start, float gain);
void synth_gong(Clip& clip, float start, float gain);
void synth_bell(Clip& clip, float start);

}  // namespace kv
