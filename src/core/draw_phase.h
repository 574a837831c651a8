// The state of the draw in progress (the App's `phase`). Exactly one variant is
// held at a time; assigning a new one drops every field of the old one.
// This header is included by the model-side wrappers, so it must stay free of
// any GUI include.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace kv {

// No draw is running.
struct Idle {};

// The show of one already decided draw is running.
struct Spinning {
  std::string winner;                // the decided winner's entry name
  bool machine = false;              // acted out in the ball machine, not on the wheel
  bool revealed = false;             // the winner's ball has left the machine
  double from_angle = 0.0;           // wheel rotation at the start of the show (radians)
  double to_angle = 0.0;             // wheel rotation at its end (radians)
  std::ptrdiff_t pointer_cell = -1;  // wheel cell under the pointer last frame; -1 none yet
  double started = 0.0;              // App clock seconds
  double duration = 0.0;             // seconds
  std::size_t winner_cell = 0;       // the wheel cell the show lands in
};

// The pause between two draws of one press.
struct Waiting {
  double next_at = 0.0;  // App clock seconds at which the next draw starts
};

// The press is over; the result overlay shows from `since` on.
struct ResultsShown {
  double since = 0.0;  // App clock seconds
};

// Idle comes first, so a default-constructed phase is Idle.
using DrawPhase = std::variant<Idle, Spinning, Waiting, ResultsShown>;

// ---- the show's timings (seconds; progress as a fraction of a show) ----
// From the end of a press's last draw to the result overlay.
inline constexpr double kResultsDelay = 0.7;
// The pause between two draws of a press (none in a rush).
inline constexpr double kDrawPause = 1.3;
// A start press on the result overlay closes it only this long after it showed.
inline constexpr double kResultsCloseGuard = 0.5;
// The machine's winner ball leaves the drum at this progress of its show.
inline constexpr double kMachineRevealAt = 0.68;
// The closest two wheel ticks, and two ball clicks, may follow each other.
inline constexpr double kTickGap = 0.045;
inline constexpr double kBallClickGap = 0.05;

// A draw is running exactly when the phase is anything but Idle.
inline bool draw_running(const DrawPhase& phase) { return !std::holds_alternative<Idle>(phase); }

}  // namespace kv
