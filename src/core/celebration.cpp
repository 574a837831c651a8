// Celebration pieces. Sections: spawning (corners, rain, bursts); stepping.
// Their mesh is the stage's (stage/celebration_paint.cpp).
//
// The order of the random draws is part of the behaviour: a recorded sequence
// of numbers always gives the same show.
#include "core/celebration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/random.h"

namespace kv {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Built once and shared by both one-argument overloads, so every call without an explicit source
// draws from random_fraction().
const FractionSource& system_fractions() {
  static const FractionSource source = [] { return random_fraction(); };
  return source;
}

// Maps a fraction to one of the seven colours by 7·f, clamped to 0..6: f = 0.5 gives 3.5, so index
// 3; an f of 1.0 would give 7 and is clamped to 6.
Rgba palette_colour(float f) {
  const int i = std::clamp(static_cast<int>(7.0f * f), 0, 6);
  return kConfettiPalette[i];
}

struct Extent {
  float left, top, right, bottom, w, h;
};
Extent extent_of(StagePoint min, StagePoint max) {
  return {min.x, min.y, max.x, max.y, max.x - min.x, max.y - min.y};
}

// ---- spawning ----
void add_corner_piece(Celebration& c, const Extent& e, bool left_corner, const FractionSource& f) {
  // Eight fractions are drawn per piece, in this order: horizontal speed, rise, kind, angle, spin,
  // size, colour, life.
  Particle p;
  p.x = left_corner ? e.left : e.right;
  p.y = e.bottom - 0.1f * e.h;
  // The horizontal speed is 0.15 to 0.9 stage widths per second, mirrored for the right corner;
  // the rise is 0.5 to 1.4 heights per second upward, since y grows downward.
  const float vx = (0.15f + 0.75f * f()) * e.w;
  p.vx = left_corner ? vx : -vx;
  p.vy = -(0.5f + 0.9f * f()) * e.h;
  p.kind = f() < 0.35f ? ParticleKind::Coin : ParticleKind::Paper;
  p.angle = 6.3f * f();
  p.spin = 14.0f * (f() - 0.5f);
  p.size = (0.01f + 0.012f * f()) * e.h;
  p.colour = palette_colour(f());
  p.life = 3.5f + 2.0f * f();
  c.particles.push_back(p);
}

void add_rain_piece(Celebration& c, const Extent& e, const FractionSource& f) {
  Particle p;
  p.age = 0.0f;
  p.life = 5.0f;
  // Starts 20 points above the stage so it falls into view; it draws eight fractions per piece, in
  // a different order from the corner pieces.
  p.y = e.top - 20.0f;
  p.kind = f() < 0.3f ? ParticleKind::Coin : ParticleKind::Paper;
  p.x = e.left + f() * e.w;
  p.vx = 80.0f * (f() - 0.5f);
  p.vy = (0.15f + 0.15f * f()) * e.h;
  p.angle = 6.3f * f();
  p.spin = 12.0f * (f() - 0.5f);
  p.size = (0.009f + 0.011f * f()) * e.h;
  p.colour = palette_colour(f());
  c.particles.push_back(p);
}

void fire_burst(Celebration& c, const Extent& e, const FractionSource& f) {
  // The next burst comes 0.28 to 0.58 s later; the centre lies within the middle 76% of the width
  // and 10% to 45% down from the top.
  c.burst_timer = 0.28f + 0.3f * f();
  c.bursts_left -= 1;
  const float cx = e.left + (0.12f + 0.76f * f()) * e.w;
  const float cy = e.top + (0.1f + 0.35f * f()) * e.h;
  const Rgba a = palette_colour(f());
  const Rgba b = palette_colour(f());
  const float scale = (0.28f + 0.18f * f()) * e.h;
  // The 70 sparks are evenly spaced around a circle in two alternating colours; the square root
  // pushes most speeds toward the outer edge. Each spark draws three fractions.
  for (int k = 0; k < 70; ++k) {
    const float t = kTwoPi * static_cast<float>(k) / 70.0f;
    Particle p;
    p.x = cx;
    p.y = cy;
    const float speed = (0.35f + 0.65f * std::sqrt(f())) * scale;
    p.vx = speed * std::cos(t);
    p.vy = speed * std::sin(t);
    p.size = 2.0f + 1.8f * f();
    p.life = 1.0f + 0.8f * f();
    p.kind = ParticleKind::Spark;
    p.colour = k % 2 == 0 ? a : b;
    c.particles.push_back(p);
  }
}

}  // namespace

void burst_celebration(Celebration& c, StagePoint min, StagePoint max, bool big) {
  burst_celebration(c, min, max, big, system_fractions());
}

void burst_celebration(Celebration& c, StagePoint min, StagePoint max, bool big,
                       const FractionSource& fraction) {
  const Extent e = extent_of(min, max);
  const int n = big ? 90 : 30;
  // All left-corner pieces are drawn before the right ones, which keeps the order of draws fixed.
  for (int i = 0; i < n; ++i) add_corner_piece(c, e, true, fraction);
  for (int i = 0; i < n; ++i) add_corner_piece(c, e, false, fraction);
  if (big) {
    c.bursts_left = 9;
    // The first of the nine bursts fires 0.1 s after the start.
    c.burst_timer = 0.1f;
    c.rain_left = 3.5f;
  }
}

void clear_celebration(Celebration& c) {
  c.particles.clear();
  c.bursts_left = 0;
  c.burst_timer = 0.0f;
  c.rain_left = 0.0f;
}

bool celebration_active(const Celebration& c) {
  return !c.particles.empty() || c.bursts_left != 0 || c.rain_left > 0.0f;
}

// ---- stepping ----
void step_particles(Celebration& c, float frame_time, StagePoint min, StagePoint max) {
  step_particles(c, frame_time, min, max, system_fractions());
}

void step_particles(Celebration& c, float frame_time, StagePoint min, StagePoint max,
                    const FractionSource& fraction) {
  // A stalled frame (a modal dialog, a dragged window) must not fling every
  // piece off the stage at once; a negative or NaN time moves nothing.
  const float dt = frame_time > 0.0f ? std::min(frame_time, 0.05f) : 0.0f;
  const Extent e = extent_of(min, max);

  if (c.rain_left > 0.0f) {
    c.rain_left -= dt;
    // Rain averages 70 pieces per second: with dt = 0.05, m = 3.5, so 3 pieces, plus a fourth when
    // the drawn r is below 0.5. One fraction is drawn each step while rain lasts, even when count
    // ends up 0.
    const float m = 70.0f * dt;
    const float r = fraction();
    const float whole = std::trunc(m);
    const int count = static_cast<int>(whole) + (m - whole > r ? 1 : 0);
    for (int i = 0; i < count; ++i) add_rain_piece(c, e, fraction);
  }

  if (c.bursts_left != 0) {
    c.burst_timer -= dt;
    // At most one burst fires per step, however far below zero the timer has gone.
    if (c.burst_timer <= 0.0f) fire_burst(c, e, fraction);
  }

  // Gravity scales with stage height. Sparks get 0.16 of it, coins 0.75 and paper 0.5. Drag is
  // exp(−k·dt), so the slowdown per second stays the same whatever the frame time; paper and coins
  // also sway sideways with a sine of age and angle.
  const float g_full = 0.9f * e.h;
  const float drag_spark = std::exp(-1.9f * dt);
  const float drag_piece = std::exp(-0.9f * dt);
  for (Particle& p : c.particles) {
    p.age += dt;
    p.angle += p.spin * dt;
    if (p.kind == ParticleKind::Spark) {
      p.vx *= drag_spark;
      p.vy = p.vy * drag_spark + 0.16f * g_full * dt;
    } else {
      const float g = p.kind == ParticleKind::Coin ? 0.75f : 0.5f;
      p.vy = p.vy * drag_piece + g * g_full * dt;
      p.vx = p.vx * drag_piece + 60.0f * std::sin(5.0f * p.age + p.angle) * dt;
    }
    p.x += p.vx * dt;
    p.y += p.vy * dt;
  }

  const float floor_y = e.bottom + 40.0f;
  // A piece is dropped once its life is over or it has passed 40 points below the stage; a NaN age
  // or y fails the test and is dropped too.
  std::erase_if(c.particles, [&](const Particle& p) { return !(p.age < p.life && p.y < floor_y); });
}

}  // namespace kv
