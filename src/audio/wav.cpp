#include "audio/wav.h"

#include <cmath>

#include "platform/platform.h"

namespace kv {

namespace {

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

std::int16_t wav_sample(float s) {
  const float v = s * 32000.0f;
  if (std::isnan(v)) return 0;  // converting NaN to an integer is undefined
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<std::int16_t>(v);  // truncates toward zero
}

std::string wav_bytes(const Clip& clip) {
  const auto data_bytes = static_cast<std::uint32_t>(clip.size() * 2);
  std::string out;
  out.reserve(44 + clip.size() * 2);
  out += "RIFF";
  put_u32(out, 36 + data_bytes);
  out += "WAVE";
  out += "fmt ";
  put_u32(out, 16);     // format chunk length
  put_u16(out, 1);      // PCM
  put_u16(out, 1);      // mono
  put_u32(out, 44100);  // samples per second
  put_u32(out, 88200);  // bytes per second
  put_u16(out, 2);      // bytes per sample frame
  put_u16(out, 16);     // bits per sample
  out += "data";
  put_u32(out, data_bytes);
  for (float s : clip) put_u16(out, static_cast<std::uint16_t>(wav_sample(s)));
  return out;
}

Status export_wav_files(const std::string& folder) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  Status first;
  for (std::size_t k = 0; k < kSoundKindCount; ++k) {
    const auto kind = static_cast<SoundKind>(k);
    const std::string path = prefix + std::string(sound_kind_name(kind)) + ".wav";
    // A failed write does not stop the export: the next kind is still tried.
    Status s = platform().write_file_flushed(path, wav_bytes(render_clip(kind)));
    if (!s.ok() && first.ok()) first = s;
  }
  return first;
}

}  // namespace kv
