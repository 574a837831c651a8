#include "machine/machine.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/name_set.h"
#include "model/random.h"

namespace kv {

namespace {

constexpr float kMaxSpeed = 4.5f;
constexpr float kGravity = 4.0f;
constexpr float kHardHit = 1.6f;  // wall speed above which a knock is counted

void move_ball(MachineBall& b, float dt, bool mixing) {
  if (mixing) {
    const float e = std::exp(-0.7f * dt);
    // Gravity down, and an air jet up that is strongest in the middle column
    // and at the bottom of the drum.
    b.vy += kGravity * dt - 22.0f * (0.4f + 0.3f * (b.y + 1.0f)) * std::exp(-5.0f * b.x * b.x) * dt;
    b.vx += ((random_fraction() - 0.5f) * 34.0f + 2.5f * b.y) * dt;
    const float f2 = random_fraction();
    if (b.y > 0.5f) b.vx -= 9.0f * b.x * dt;  // draws low balls back into the jet
    b.vx *= e;
    b.vy = (b.vy + (f2 - 0.5f) * 26.0f * dt) * e;
  } else {
    const float e = std::exp(-2.2f * dt);
    b.vx *= e;
    b.vy = (b.vy + kGravity * dt) * e;
  }
  const float speed = std::sqrt(b.vx * b.vx + b.vy * b.vy);
  if (speed > kMaxSpeed) {
    const float s = kMaxSpeed / speed;
    b.vx *= s;
    b.vy *= s;
  }
  b.x += b.vx * dt;
  b.y += b.vy * dt;
}

void collide_pair(MachineBall& a, MachineBall& b, float radius, float restitution) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float d2 = dx * dx + dy * dy;
  if (d2 >= 4.0f * radius * radius) return;
  const float dist = std::max(std::sqrt(d2), 0.0001f);
  const float nx = dx / dist;
  const float ny = dy / dist;
  const float push = (2.0f * radius - dist) * 0.5f;
  a.x -= nx * push;
  a.y -= ny * push;
  b.x += nx * push;
  b.y += ny * push;
  const float rv = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
  if (rv < 0.0f) {
    const float j = rv * 0.5f * restitution;
    a.vx += nx * j;
    a.vy += ny * j;
    b.vx -= nx * j;
    b.vy -= ny * j;
  }
}

// Returns whether the ball hit the wall hard.
bool hold_inside(MachineBall& b, float radius, float restitution) {
  const float len = std::sqrt(b.x * b.x + b.y * b.y);
  const float reach = 1.0f - radius;
  if (!(len > reach)) return false;
  const float nx = b.x / len;
  const float ny = b.y / len;
  b.x = nx * reach;
  b.y = ny * reach;
  const float vn = b.vx * nx + b.vy * ny;
  if (vn <= 0.0f) return false;
  b.vx -= nx * vn * restitution;
  b.vy -= ny * vn * restitution;
  return vn > kHardHit;
}

}  // namespace

void step_machine(BallMachine& machine, float dt, bool mixing) {
  auto& balls = machine.balls;
  if (balls.empty()) return;
  const float radius = machine_ball_radius(balls.size());

  for (MachineBall& b : balls) move_ball(b, dt, mixing);

  const float ball_restitution = mixing ? 1.8f : 1.15f;
  for (std::size_t i = 0; i < balls.size(); ++i)
    for (std::size_t j = i + 1; j < balls.size(); ++j)
      collide_pair(balls[i], balls[j], radius, ball_restitution);

  const float wall_restitution = mixing ? 1.7f : 1.1f;
  for (MachineBall& b : balls)
    if (hold_inside(b, radius, wall_restitution)) ++machine.bounces;
}

void load_machine_balls(BallMachine& machine, const std::vector<Entry>& pot,
                        bool loaded_from_this_pot) {
  auto& balls = machine.balls;
  if (!loaded_from_this_pot) {
    // The drum holds few balls and the pot may hold half a million entries:
    // look the pot's names up among the balls' names, not the other way round.
    NameSet ball_names(balls.size());
    for (const MachineBall& b : balls) ball_names.insert(b.name);
    NameSet still_in_pot(ball_names.size());
    for (const Entry& e : pot) {
      if (still_in_pot.size() == ball_names.size()) break;
      if (ball_names.contains(e.name)) still_in_pot.insert(e.name);
    }
    std::vector<MachineBall> kept;
    kept.reserve(kMaxMachineBalls);
    for (MachineBall& b : balls)
      if (still_in_pot.contains(b.name)) kept.push_back(std::move(b));
    balls = std::move(kept);
  }
  // Room for every ball up front: the names of the kept balls are looked up
  // as views below while new balls are added behind them.
  balls.reserve(kMaxMachineBalls);
  const std::size_t limit = std::min(pot.size(), kMaxMachineBalls);
  if (balls.size() > limit) balls.resize(limit);

  if (!pot.empty()) {
    // Only the balls kept above are consulted, so two pot entries of one name
    // can each bring a ball of their own.
    NameSet kept(balls.size());
    for (const MachineBall& b : balls) kept.insert(b.name);
    const std::size_t n = pot.size();
    const std::size_t start = random_below(n);
    for (std::size_t j = 0; j < n && balls.size() < limit; ++j) {
      const Entry& e = pot[(start + j) % n];
      if (kept.contains(e.name)) continue;
      MachineBall ball;
      ball.name = e.name;
      ball.colour = balls.size() % kBallColours.size();
      ball.x = (random_fraction() - 0.5f) * 1.1f;
      ball.y = (random_fraction() - 0.3f) * 0.9f;
      balls.push_back(std::move(ball));
    }
  }

  for (int i = 0; i < 120; ++i) step_machine(machine, 1.0f / 120.0f, false);
  machine.bounces = 0;
}

void remove_machine_ball(BallMachine& machine, std::string_view name) {
  auto& balls = machine.balls;
  if (balls.empty()) return;
  auto it = std::find_if(balls.begin(), balls.end(),
                         [&](const MachineBall& b) { return b.name == name; });
  if (it == balls.end()) it = balls.end() - 1;
  balls.erase(it);
}

}  // namespace kv
