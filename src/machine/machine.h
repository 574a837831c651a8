// The lottery-ball machine: a glass drum (the unit circle, y downward) holding at
// most 45 balls that tumble in an air jet while a machine draw runs and settle
// under gravity otherwise. The pot decides who wins; the balls only show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace kv {

struct MachineBall {
  std::string name;            // the entry name the ball carries
  std::size_t colour = 0;      // index into kBallColours
  float x = 0.0f, y = 0.0f;    // centre in drum units
  float vx = 0.0f, vy = 0.0f;  // drum units per second
};

struct BallMachine {
  std::vector<MachineBall> balls;  // at most kMaxMachineBalls
  std::int32_t bounces = 0;        // hard wall hits since the stage last read it
};

inline constexpr std::size_t kMaxMachineBalls = 45;

// Opaque 0xRRGGBB ball colours, chosen by a ball's index when it was added.
inline constexpr std::array<std::uint32_t, 6> kBallColours = {0xE02230, 0xF2A018, 0x1C8C5C,
                                                              0x2A6CD0, 0xB02890, 0xE86020};

// Ball radius in drum units for a drum holding `count` balls; the wall keeps a
// centre within 1 - radius of the middle.
constexpr float machine_ball_radius(std::size_t count) { return count < 29 ? 0.135f : 0.112f; }

// Makes the balls match the pot: keeps the balls still named in it (in order),
// caps them, adds balls for names without one from a random start, then lets
// everything settle for one simulated second. `loaded_from_this_pot` says that
// every ball came from this very pot (the last load was from it and balls
// have only been taken out since): each then still has its name in the pot,
// and the pot is not searched for them.
void load_machine_balls(BallMachine& machine, const std::vector<Entry>& pot,
                        bool loaded_from_this_pot = false);

// Advances the physics by `dt` seconds; `mixing` turns the air jet and kicks on.
void step_machine(BallMachine& machine, float dt, bool mixing);

// Takes out the first ball carrying `name` (byte for byte), or the last ball when
// none does, so the drum shrinks with the pot either way.
void remove_machine_ball(BallMachine& machine, std::string_view name);

}  // namespace kv
