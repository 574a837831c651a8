// Start-up: the runs without a window, the data location, the single-instance
// lock, the window options and the hand-over to the runner.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/launch.h"
#include "main/args.h"
#include "main/icon.h"
#include "platform/result.h"

namespace kv {

inline constexpr const char* kAppTitle = "Korvane-Ruvella";

struct DataLocation {
  std::string folder;
  std::string data_path;  // "Korvane-Ruvella資料.dat" in the folder
  std::string lock_path;  // the data file's path with the extension "lock"
};
// The executable's folder when a probe file can be written there, else the
// folder "Korvane-Ruvella" under the application-data folder (created).
DataLocation choose_data_location();
std::string probe_file_name(std::uint32_t pid);

// "Korvane-Ruvella　更新:2026-3-7", or the bare name without the date.
std::string window_title();

struct WindowOptions {
  std::string title;
  float width = 1280, height = 820;
  float min_width = 900, min_height = 560;
  bool always_on_top = false;
  // Scaled down where the screen's work area is smaller; a screenshot run
  // keeps the size asked for, which is the picture's size.
  bool fit_work_area = true;
  std::vector<std::uint8_t> icon;  // kIconSize² RGBA
};

// How the window's run ended.
struct RunEnd {
  // Set when the window could not be started: why, for the start-up failure box.
  std::optional<Error> failure;
  // The failure lies with the window or its OpenGL context: the box points to
  // the graphics driver.
  bool graphics_failure = true;
  // A screenshot run whose PNG could not be written (the reason is already on
  // standard error).
  bool shot_failed = false;
};

// Opens the window and runs the frame loop until it closes.
using Runner =
    std::function<RunEnd(const WindowOptions&, const LaunchOptions&, const std::string&)>;

// Hooks for the runs without a window; absent ones print a line and fail.
struct StartupHooks {
  std::function<int(const Args&)> selftest;
  // Writes the sound clips as WAV files; the first write that failed.
  std::function<Status(const std::string&)> export_wav;
  // After the "already open" box: brings the running copy's window, by its
  // title, to the front.
  std::function<void(const std::string&)> raise_running_copy;
};

// Whether the run writes to standard output or error: the self-test, the WAV
// export and the screenshot run (its failure line). Only these borrow the
// console the program was started from (attach_console).
bool run_prints(const Args& args);

// The whole start-up after the arguments were collected; the process status.
int run_startup(const Args& args, const Runner& runner, const StartupHooks& hooks);

}  // namespace kv
