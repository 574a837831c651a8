// The native runner: the system's window with an OpenGL 3 context and Dear
// ImGui, driving the App's frame hooks until the window closes.
#pragma once

#include <cstddef>
#include <vector>

#include "main/startup.h"

struct ImDrawData;

namespace kv {

// The shortest time from the start of one frame to the start of the next:
// frames come at most 60 times a second, also where the buffer swap does not
// wait for the display (a virtual X server, some drivers), so a stage that
// keeps moving does not take every core a software renderer can get.
inline constexpr double kMinFrameSeconds = 1.0 / 60.0;

// How much longer to wait (collecting input meanwhile) before a frame may
// start, given when the previous one started and the time now; 0 when no
// previous frame (frame_began < 0) or no limit (min_gap 0).
double frame_gap_left(double frame_began, double now, double min_gap);
// When the frame that starts `now` counts as started: the slot one gap after
// the previous frame's when it is at most one gap late, so that the moments a
// wait overshoots do not add up (frames every 16.7 ms, not 16.7 ms plus the
// wake-up); `now` after a longer pause (an idle wait, a slow frame) or for the
// first frame.
double frame_slot(double frame_began, double now, double min_gap);
// Where the window shows a frame the moment it is handed over (a software
// renderer copying to the window: no vertical blank to wait for), frames
// that take a few milliseconds more or less to render would reach the screen
// as unevenly as they finish: each is shown this share of a gap after it
// began, every frame alike, so that the first frame of a show and the next
// come a gap apart too.
inline constexpr double kShowPhase = 0.8;
// How long to hold a rendered frame that began at `frame_began` before
// showing it, the time being `now`; 0 without a limit (min_gap 0).
double show_wait(double frame_began, double now, double min_gap);

RunEnd run_window(const WindowOptions& options, const LaunchOptions& launch,
                  const std::string& data_path);

}  // namespace kv
