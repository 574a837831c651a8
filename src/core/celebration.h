// Celebration pieces on the stage: confetti and gold coins shot up from both
// lower corners after a win, and for the end of a press also a rain of
// confetti from the top and nine firework bursts.
//
// Sections: the state; starting and clearing; stepping. The painters are in
// celebration_paint.h: the App holds a Celebration, and the App's header stays
// free of the GUI.
//
// Stage coordinates are in points with y downward; the stage rectangle is
// (min = left, top; max = right, bottom). Every random number comes from
// random_fraction(), drawn in a fixed order; the overloads taking a fraction
// source exist so tests can feed known numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kv_theme/theme.h"

namespace kv {

// ---- the state ----
// A point on the stage. The painters' own points (ImVec2) convert to it.
struct StagePoint {
  float x = 0, y = 0;
  constexpr StagePoint() = default;
  constexpr StagePoint(float px, float py) : x(px), y(py) {}
  template <class P>
  requires requires(const P& p) {
    float{p.x};
    float{p.y};
  }
  constexpr StagePoint(const P& p) : x(p.x), y(p.y) {}
};

enum class ParticleKind : std::uint8_t {
  Paper = 0,  // a confetti card that turns over as it falls
  Coin = 1,   // a gold coin with a square hole, spinning about its upright axis
  Spark = 2,  // a firework spark with a streak
};

struct Particle {
  float x = 0, y = 0;    // position
  float vx = 0, vy = 0;  // points per second
  float angle = 0;       // radians
  float spin = 0;        // change of angle per second
  float size = 0;        // points
  Rgba colour;           // opaque; unused for a coin
  float age = 0;         // seconds since creation
  float life = 0;        // seconds it lives
  ParticleKind kind = ParticleKind::Paper;
};

struct Celebration {
  std::vector<Particle> particles;  // in creation order
  std::int32_t bursts_left = 0;     // firework bursts still to fire
  float burst_timer = 0;            // seconds until the next burst
  float rain_left = 0;              // seconds of confetti rain left
};

// The seven confetti colours.
inline constexpr Rgba kConfettiPalette[7] = {
    {0xFF, 0xD5, 0x4A, 255}, {0xFF, 0x52, 0x52, 255}, {0xFF, 0xF3, 0xD0, 255},
    {0xFF, 0x8F, 0x2E, 255}, {0xFF, 0x6F, 0xA8, 255}, {0x5F, 0xE0, 0xA8, 255},
    {0x7C, 0xC8, 0xFF, 255},
};

// A source of fractions in [0, 1).
using FractionSource = std::function<float()>;

// ---- starting and clearing ----
// Adds 30 pieces at each lower corner (90 when `big`); a big celebration also
// restarts the rain (3.5 s) and the nine firework bursts.
void burst_celebration(Celebration& c, StagePoint min, StagePoint max, bool big);
void burst_celebration(Celebration& c, StagePoint min, StagePoint max, bool big,
                       const FractionSource& fraction);

// Stops everything at once: no pieces, no bursts or rain to come.
void clear_celebration(Celebration& c);

// Whether anything is in flight or still to come (the stage must repaint).
bool celebration_active(const Celebration& c);

// ---- stepping ----
// Spawns the rain and the bursts due, moves and ages every piece, and drops
// the pieces that are over or have fallen 40 points below the stage. The
// frame time is capped at 0.05 s.
void step_particles(Celebration& c, float frame_time, StagePoint min, StagePoint max);
void step_particles(Celebration& c, float frame_time, StagePoint min, StagePoint max,
                    const FractionSource& fraction);

}  // namespace kv
