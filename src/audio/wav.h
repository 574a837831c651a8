// The WAV files of the "--wav" export: 16-bit mono PCM at 44,100 samples per
// second, one file per sound kind.
#pragma once

#include <cstdint>
#include <string>

#include "audio/synth.h"
#include "platform/result.h"

namespace kv {

// A clip sample as a 16-bit value: s × 32,000, clamped and truncated toward
// zero (0.9 gives 28,800). A not-a-number sample is written as silence.
std::int16_t wav_sample(float s);

// The whole file: a 44-byte header and two bytes per sample, little-endian.
std::string wav_bytes(const Clip& clip);

// Renders every kind and writes "<name>.wav" into `folder` (empty: the current
// folder). The folder is not created; a file that cannot be written is
// skipped and the next kind follows. The error of the first failed write.
Status export_wav_files(const std::string& folder);

}  // namespace kv
