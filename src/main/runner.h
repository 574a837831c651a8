// The native runner: the system's window with an OpenGL 3 context and Dear
// ImGui, driving the App's frame hooks until the window closes.
#pragma once

#include "main/startup.h"

namespace kv {

RunEnd run_window(const WindowOptions& options, const LaunchOptions& launch,
                  const std::string& data_path);

}  // namespace kv
