// The one entry point every fuzz target defines. libFuzzer calls it with each
// input; in the normal build the replay main (replay_main.cpp) calls it over
// the files of a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kv::fuzz {

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken property: stop the way a sanitizer would, so libFuzzer keeps the input.
[[noreturn]] void property_failed(const char* what);

}  // namespace kv::fuzz
