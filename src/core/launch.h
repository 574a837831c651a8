// The command-line choices that outlive start-up, and the process-wide layout
// flag set once before the window opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

struct LaunchOptions {
  std::optional<double> at;           // "--at" seconds
  std::optional<std::string> shot;    // "--shot" path: a screenshot run
  std::optional<std::string> import;  // "--import" path
  std::optional<std::string> data;    // "--data" path: load from here, save elsewhere
  std::uint64_t list = 0;             // "--list"
  std::uint64_t tab = 0;              // "--tab"
  std::uint32_t count = 0;            // "--count"
  bool machine = false;               // "--machine"
  bool rush = false;                  // "--rush"
  bool full = false;                  // "--full"
  bool page = false;                  // "--page"
};

// The touch-sized layout ("--mobile"); false until start-up sets it.
bool mobile_layout();
void set_mobile_layout(bool on);

}  // namespace kv
