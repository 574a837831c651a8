// Celebration pieces: how many a burst makes and from which draws, how they
// move, that every celebration ends, and the mesh they paint.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "stage/celebration_paint.h"
#include "stage/paint.h"
#include "stage_paint_headless.h"

namespace kv {
namespace {

const ImVec2 kMin(0, 0), kMax(1000, 600);  // w = 1000, h = 600

// Hands out the given fractions in order, then `rest` for ever.
struct Script {
  std::deque<float> values;
  float rest = 0.5f;
  int taken = 0;
  FractionSource source() {
    return [this] {
      ++taken;
      if (values.empty()) return rest;
      const float v = values.front();
      values.pop_front();
      return v;
    };
  }
};

bool same_colour(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// ---- bursts ----
TEST(BurstCelebration, SmallAndBigCounts) {
  struct Case {
    bool big;
    std::size_t pieces;
    std::int32_t bursts;
    float timer, rain;
  };
  // A small burst leaves the schedule as it was (here: made-up values).
  const Case cases[] = {{false, 60, 5, 0.7f, 1.25f}, {true, 180, 9, 0.1f, 3.5f}};
  for (const auto& c : cases) {
    Celebration cel;
    cel.bursts_left = 5;
    cel.burst_timer = 0.7f;
    cel.rain_left = 1.25f;
    Script s;
    burst_celebration(cel, kMin, kMax, c.big, s.source());
    EXPECT_EQ(cel.particles.size(), c.pieces);
    EXPECT_EQ(s.taken, int(c.pieces) * 8);
    EXPECT_EQ(cel.bursts_left, c.bursts);
    EXPECT_FLOAT_EQ(cel.burst_timer, c.timer);
    EXPECT_FLOAT_EQ(cel.rain_left, c.rain);
  }
}

TEST(BurstCelebration, AddsToACelebrationInFlight) {
  Celebration cel;
  burst_celebration(cel, kMin, kMax, false);
  burst_celebration(cel, kMin, kMax, true);
  EXPECT_EQ(cel.particles.size(), 240u);
}

TEST(BurstCelebration, EachPieceTakesItsEightDrawsInOrder) {
  Celebration cel;
  Script s;
  s.values = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  burst_celebration(cel, kMin, kMax, false, s.source());
  const Particle& p = cel.particles.front();
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 540);
  EXPECT_FLOAT_EQ(p.vx, (0.15f + 0.75f * 0.1f) * 1000);
  EXPECT_FLOAT_EQ(p.vy, -(0.5f + 0.9f * 0.2f) * 600);
  EXPECT_EQ(p.kind, ParticleKind::Coin);  // 0.3 < 0.35
  EXPECT_FLOAT_EQ(p.angle, 6.3f * 0.4f);
  EXPECT_FLOAT_EQ(p.spin, 0);
  EXPECT_FLOAT_EQ(p.size, (0.01f + 0.012f * 0.6f) * 600);
  EXPECT_TRUE(same_colour(p.colour, kConfettiPalette[4]));  // trunc(7 * 0.7)
  EXPECT_FLOAT_EQ(p.life, 3.5f + 2 * 0.8f);
  EXPECT_FLOAT_EQ(p.age, 0);

  // The right corner's pieces come after all of the left corner's and fly left.
  for (std::size_t i = 0; i < 60; ++i) {
    const Particle& q = cel.particles[i];
    EXPECT_FLOAT_EQ(q.x, i < 30 ? 0.0f : 1000.0f) << i;
    EXPECT_EQ(q.vx > 0, i < 30) << i;
    EXPECT_LT(q.vy, 0) << i;
  }
}

// ---- stepping ----
TEST(StepParticles, FrameTimeIsCappedAtOneTwentieth) {
  for (float frame : {0.2f, 0.05f, 1.0f}) {
    Celebration cel;
    Particle p;
    p.kind = ParticleKind::Spark;
    p.life = 10;
    p.x = 500;
    p.y = 100;
    p.vx = 100;
    cel.particles.push_back(p);
    step_particles(cel, frame, kMin, kMax);
    ASSERT_EQ(cel.particles.size(), 1u);
    const Particle& q = cel.particles[0];
    EXPECT_FLOAT_EQ(q.age, 0.05f) << frame;
    const float drag = std::exp(-1.9f * 0.05f);
    EXPECT_FLOAT_EQ(q.vx, 100 * drag);
    EXPECT_FLOAT_EQ(q.vy, 0.16f * 0.9f * 600 * 0.05f);
    EXPECT_FLOAT_EQ(q.x, 500 + 100 * drag * 0.05f);
  }
}

TEST(StepParticles, PaperAndCoinsFallAndSway) {
  struct Case {
    ParticleKind kind;
    float g;
  };
  for (const auto& c : {Case{ParticleKind::Paper, 0.5f}, Case{ParticleKind::Coin, 0.75f}}) {
    Celebration cel;
    Particle p;
    p.kind = c.kind;
    p.life = 10;
    p.vx = 10;
    p.vy = -100;
    p.angle = 1;
    p.spin = 2;
    cel.particles.push_back(p);
    const float dt = 0.02f;
    step_particles(cel, dt, kMin, kMax);
    const Particle& q = cel.particles[0];
    const float drag = std::exp(-0.9f * dt);
    EXPECT_FLOAT_EQ(q.angle, 1 + 2 * dt);
    EXPECT_FLOAT_EQ(q.vy, -100 * drag + c.g * 0.9f * 600 * dt);
    // The sway uses the new age and angle.
    EXPECT_FLOAT_EQ(q.vx, 10 * drag + 60 * std::sin(5 * dt + (1 + 2 * dt)) * dt);
    EXPECT_FLOAT_EQ(q.y, q.vy * dt);
  }
}

TEST(StepParticles, RainSpawnsSeventyPerSecondAndStops) {
  struct Case {
    float r;             // the fraction deciding the extra piece
    std::size_t pieces;  // m = 70 * 0.05 = 3.5
  };
  for (const auto& c : {Case{0.5f, 3}, Case{0.49f, 4}, Case{0.0f, 4}, Case{0.99f, 3}}) {
    Celebration cel;
    cel.rain_left = 0.01f;
    Script s;
    s.values = {c.r};
    step_particles(cel, 0.05f, kMin, kMax, s.source());
    EXPECT_EQ(cel.particles.size(), c.pieces) << c.r;
    EXPECT_EQ(s.taken, 1 + int(c.pieces) * 8);
    EXPECT_LT(cel.rain_left, 0);
    // The rain is over: a second frame adds nothing.
    step_particles(cel, 0.05f, kMin, kMax, s.source());
    EXPECT_EQ(cel.particles.size(), c.pieces);
  }
}

TEST(StepParticles, RainPieceDraws) {
  Celebration cel;
  cel.rain_left = 1;
  Script s;
  // count draw, then kind, x, vx, vy, angle, spin, size, colour
  s.values = {0.99f, 0.2f, 0.25f, 0.75f, 1.0f / 3, 0.5f, 0.75f, 0.5f, 0.99f};
  step_particles(cel, 0.0125f, kMin, kMax, s.source());  // m = 0.875
  ASSERT_EQ(cel.particles.size(), 0u);                   // 0.875 - 0 > 0.99 is false
  s.values = {0.1f, 0.2f, 0.25f, 0.75f, 0.5f, 0.5f, 0.75f, 0.5f, 0.99f};
  step_particles(cel, 0.0125f, kMin, kMax, s.source());
  ASSERT_EQ(cel.particles.size(), 1u);
  const Particle& p = cel.particles[0];
  EXPECT_EQ(p.kind, ParticleKind::Coin);  // 0.2 < 0.3
  EXPECT_FLOAT_EQ(p.life, 5);
  EXPECT_TRUE(same_colour(p.colour, kConfettiPalette[6]));
  EXPECT_FLOAT_EQ(p.size, (0.009f + 0.011f * 0.5f) * 600);
  // One step of motion after spawning at x = 250, y = -20.
  EXPECT_NEAR(p.x, 250 + p.vx * 0.0125f, 1e-3);
  EXPECT_NEAR(p.y, -20 + p.vy * 0.0125f, 1e-3);
}

TEST(StepParticles, FireworkBurstMakesSeventySparks) {
  Celebration cel;
  cel.bursts_left = 2;
  cel.burst_timer = 0.01f;
  Script s;
  // timer, centre x, centre y, colour A, colour B, speed scale; then the sparks
  s.values = {0.5f, 0.5f, 0.0f, 0.0f, 0.99f, 0.0f};
  s.rest = 0.25f;
  step_particles(cel, 0.02f, kMin, kMax, s.source());
  ASSERT_EQ(cel.particles.size(), 70u);
  EXPECT_EQ(cel.bursts_left, 1);
  EXPECT_FLOAT_EQ(cel.burst_timer, 0.28f + 0.3f * 0.5f);
  EXPECT_EQ(s.taken, 6 + 70 * 3);
  for (std::size_t k = 0; k < 70; ++k) {
    const Particle& p = cel.particles[k];
    EXPECT_EQ(p.kind, ParticleKind::Spark);
    EXPECT_TRUE(same_colour(p.colour, k % 2 == 0 ? kConfettiPalette[0] : kConfettiPalette[6])) << k;
    EXPECT_FLOAT_EQ(p.life, 1 + 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(p.size, 2 + 1.8f * 0.25f);
  }
  // Spark 0 flies right from the centre (500, 60), spark 35 left.
  EXPECT_GT(cel.particles[0].x, 500);
  EXPECT_NEAR(cel.particles[0].y, 60, 0.5);
  EXPECT_LT(cel.particles[35].x, 500);

  // The next burst waits for its timer.
  step_particles(cel, 0.05f, kMin, kMax, s.source());
  EXPECT_EQ(cel.bursts_left, 1);
}

TEST(StepParticles, DropsPiecesAtTheEndOfLifeOrBelowTheStage) {
  Celebration cel;
  Particle at_end;  // reaches its life exactly in this step
  at_end.age = 0.5f;
  at_end.life = 0.5f + 0.05f;
  Particle fallen;  // 40 points below the bottom after the step
  fallen.life = 10;
  fallen.kind = ParticleKind::Spark;
  fallen.y = 640;
  Particle kept;
  kept.life = 10;
  kept.kind = ParticleKind::Spark;
  kept.y = 630;
  cel.particles = {at_end, fallen, kept};
  step_particles(cel, 0.05f, kMin, kMax);
  ASSERT_EQ(cel.particles.size(), 1u);
  EXPECT_NEAR(cel.particles[0].y, 630, 1);
}

TEST(StepParticles, EveryCelebrationEnds) {
  Celebration cel;
  burst_celebration(cel, kMin, kMax, true);
  burst_celebration(cel, kMin, kMax, false);
  std::size_t most = 0;
  int frames = 0;
  for (; frames < 60 * 30 && celebration_active(cel); ++frames) {
    step_particles(cel, 1.0f / 60, kMin, kMax);
    most = std::max(most, cel.particles.size());
  }
  EXPECT_FALSE(celebration_active(cel)) << "still running after " << frames << " frames";
  EXPECT_TRUE(cel.particles.empty());
  EXPECT_EQ(cel.bursts_left, 0);
  // 240 corner pieces, about 245 rain pieces and 630 sparks, not all at once.
  EXPECT_GT(most, 400u);
  EXPECT_LT(most, 1400u);
  // Rain (3.5 s) and the last burst (before ~5.3 s) end, and every piece lives at most 5.5 s.
  EXPECT_LT(frames, 60 * 12);
}

TEST(ClearCelebration, StopsEverything) {
  Celebration cel;
  burst_celebration(cel, kMin, kMax, true);
  step_particles(cel, 0.05f, kMin, kMax);
  clear_celebration(cel);
  EXPECT_TRUE(cel.particles.empty());
  EXPECT_EQ(cel.bursts_left, 0);
  EXPECT_EQ(cel.burst_timer, 0);
  EXPECT_EQ(cel.rain_left, 0);
  EXPECT_FALSE(celebration_active(cel));
  step_particles(cel, 0.05f, kMin, kMax);
  EXPECT_TRUE(cel.particles.empty());
}

// ---- painting ----
Particle piece(ParticleKind kind) {
  Particle p;
  p.kind = kind;
  p.x = 100;
  p.y = 200;
  p.size = 10;
  p.life = 5;
  p.colour = Rgba{255, 82, 82, 255};
  return p;
}

TEST(ParticleMesh, ShapesPerKind) {
  struct Case {
    ParticleKind kind;
    std::size_t vertices, indices;
  };
  const Case cases[] = {
      {ParticleKind::Paper, 4, 6},
      {ParticleKind::Coin, 17 + 17 + 4, 48 + 48 + 6},
      {ParticleKind::Spark, 3 + 17, 3 + 48},
  };
  Mesh all;
  std::vector<Particle> ps;
  for (const auto& c : cases) {
    Mesh m;
    build_particle_mesh({piece(c.kind)}, m);
    EXPECT_EQ(m.vertices.size(), c.vertices);
    EXPECT_EQ(m.indices.size(), c.indices);
    ps.push_back(piece(c.kind));
  }
  build_particle_mesh(ps, all);
  EXPECT_EQ(all.vertices.size(), 4u + 38u + 20u);
  for (std::uint32_t i : all.indices) EXPECT_LT(i, all.vertices.size());
}

TEST(ParticleMesh, CoinHoleTriangles) {
  Mesh m;
  build_particle_mesh({piece(ParticleKind::Coin)}, m);
  // Hole: left-top, right-top, left-bottom, right-bottom; (0, 1, 2), (2, 1, 3).
  const std::vector<std::uint32_t> hole(m.indices.end() - 6, m.indices.end());
  EXPECT_EQ(hole, (std::vector<std::uint32_t>{34, 35, 36, 36, 35, 37}));
  EXPECT_LT(m.vertices[34].pos.x, m.vertices[35].pos.x);
  EXPECT_LT(m.vertices[34].pos.y, m.vertices[36].pos.y);
  EXPECT_EQ(m.vertices[34].colour, IM_COL32(140, 82, 8, 255));
  // Edge-on (cos(1.1 angle) = 0) the coin keeps 12 % of its width.
  Particle edge = piece(ParticleKind::Coin);
  edge.angle = std::numbers::pi_v<float> / 2.2f;
  build_particle_mesh({edge}, m);
  EXPECT_NEAR(m.vertices[1].pos.x - 100, 10 * 0.12f, 1e-3);
  EXPECT_NEAR(m.vertices[35].pos.x - m.vertices[34].pos.x, 2 * 0.28f * 10 * 0.12f, 1e-3);
}

TEST(ParticleMesh, SparkWithoutVelocityCollapsesItsStreak) {
  Mesh m;
  build_particle_mesh({piece(ParticleKind::Spark)}, m);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[i].pos.x, 100);
    EXPECT_FLOAT_EQ(m.vertices[i].pos.y, 200);
  }
  // The tail is transparent in the head's own colour, never transparent black.
  EXPECT_EQ(m.vertices[2].colour, m.vertices[0].colour & ~IM_COL32_A_MASK);
  EXPECT_NE(m.vertices[0].colour & ~IM_COL32_A_MASK, 0u);
  Particle moving = piece(ParticleKind::Spark);
  moving.vx = 200;
  build_particle_mesh({moving}, m);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.x, 100 - 10);  // 0.05 s behind
  EXPECT_NEAR(std::abs(m.vertices[0].pos.y - m.vertices[1].pos.y), 10, 1e-4);
}

TEST(ParticleMesh, PaperTurnsFadesAndShowsItsBack) {
  Mesh m;
  Particle edge = piece(ParticleKind::Paper);
  edge.angle = std::numbers::pi_v<float> / 2.6f;  // cos(1.3 angle) = 0
  build_particle_mesh({edge}, m);
  EXPECT_NEAR(m.vertices[0].pos.x, m.vertices[3].pos.x, 1e-4);
  EXPECT_NEAR(m.vertices[0].pos.y, m.vertices[3].pos.y, 1e-4);
  EXPECT_NEAR(m.vertices[1].pos.x, m.vertices[2].pos.x, 1e-4);

  struct Case {
    float angle, age;
    ImU32 colour;
  };
  const float back = std::numbers::pi_v<float> / 1.3f;  // cos = -1
  const Case cases[] = {
      {0, 0, IM_COL32(255, 82, 82, 255)},
      {back, 0, straight_colour(Rgba{191, 62, 62, 191})},      // the back: every channel x 0.75
      {0, 5 - 0.3f, straight_colour(Rgba{128, 41, 41, 128})},  // half faded
      {0, 5, 0},                                               // gone
      {0, 6, 0},
  };
  for (const auto& c : cases) {
    Particle p = piece(ParticleKind::Paper);
    p.angle = c.angle;
    p.age = c.age;
    build_particle_mesh({p}, m);
    EXPECT_EQ(m.vertices[0].colour, c.colour) << c.angle << " " << c.age;
  }
}

TEST(ParticleMesh, PaintedAsOneShape) {
  testing_headless::HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  Celebration cel;
  burst_celebration(cel, kMin, kMax, true);
  for (int i = 0; i < 30; ++i) step_particles(cel, 1.0f / 60, kMin, kMax);
  Mesh m;
  build_particle_mesh(cel.particles, m);
  const int cmds = dl->CmdBuffer.Size;
  paint_particles(cel.particles, dl);
  EXPECT_EQ(dl->VtxBuffer.Size, int(m.vertices.size()));
  EXPECT_EQ(dl->IdxBuffer.Size, int(m.indices.size()));
  EXPECT_EQ(dl->CmdBuffer.Size, cmds);
  paint_particles({}, dl);
  EXPECT_EQ(dl->VtxBuffer.Size, int(m.vertices.size()));
}

// Painted under a copy of the same mesh: what the copy hides is left out, the
// triangles that show through it are kept whole, in order.
TEST(ParticleMesh, UnderAnOpaqueCopyOnlyWhatShowsThrough) {
  testing_headless::HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  Particle back = piece(ParticleKind::Paper);
  back.angle = std::numbers::pi_v<float> / 1.3f;  // alpha 191
  Particle fading = piece(ParticleKind::Paper);
  fading.age = 5 - 0.3f;  // half faded
  Particle moving_spark = piece(ParticleKind::Spark);
  moving_spark.vx = 200;  // its streak fades to transparent
  const std::vector<Particle> pieces{piece(ParticleKind::Paper), back, piece(ParticleKind::Coin),
                                     fading, moving_spark};
  Mesh m;
  build_particle_mesh(pieces, m);
  struct Corner {
    ImVec2 pos;
    ImU32 colour;
  };
  auto opaque = [](ImU32 c) { return (c & IM_COL32_A_MASK) == IM_COL32_A_MASK; };
  std::vector<Corner> expected;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex* v[3] = {&m.vertices[m.indices[t]], &m.vertices[m.indices[t + 1]],
                              &m.vertices[m.indices[t + 2]]};
    if (opaque(v[0]->colour) && opaque(v[1]->colour) && opaque(v[2]->colour)) continue;
    for (const MeshVertex* c : v) expected.push_back({c->pos, c->colour});
  }
  // The back and the faded paper (two triangles each) and the spark's streak.
  ASSERT_EQ(expected.size(), 3u * (2 + 2 + 1));

  const int first_index = dl->IdxBuffer.Size, first_vertex = dl->VtxBuffer.Size;
  paint_particle_mesh(dl, m, ParticlesHidden{true});
  ASSERT_EQ(dl->IdxBuffer.Size - first_index, int(expected.size()));
  // No vertex that nothing uses.
  EXPECT_LE(dl->VtxBuffer.Size - first_vertex, int(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ImDrawVert& v = dl->VtxBuffer[dl->IdxBuffer[first_index + static_cast<int>(i)]];
    EXPECT_EQ(v.pos.x, expected[i].pos.x) << i;
    EXPECT_EQ(v.pos.y, expected[i].pos.y) << i;
    EXPECT_EQ(v.col, expected[i].colour) << i;
  }

  // Without anything over it, the whole mesh.
  const int before = dl->IdxBuffer.Size;
  paint_particle_mesh(dl, m);
  EXPECT_EQ(dl->IdxBuffer.Size - before, int(m.indices.size()));
}

// Under an opaque rectangle: the triangles wholly inside it are left out, one
// that reaches out of it is painted whole (what of it is covered does not show).
TEST(ParticleMesh, UnderAnOpaqueRectangleWhatReachesOut) {
  testing_headless::HeadlessImGui gui;
  ImDrawList* dl = gui.list();
  const ImVec4 cover(50, 150, 150, 250);  // around (100, 200), where piece() lies
  struct Case {
    const char* what;
    ParticleKind kind;
    float x;
    std::size_t kept_triangles;
  };
  // A paper at angle 0 spans x - 10 .. x + 10; both its triangles reach its
  // right edge.
  const Case cases[] = {
      {"paper inside", ParticleKind::Paper, 100, 0},
      {"paper across the edge", ParticleKind::Paper, 145, 2},
      {"paper outside", ParticleKind::Paper, 400, 2},
      {"coin inside", ParticleKind::Coin, 100, 0},
      {"coin outside", ParticleKind::Coin, 400, 16 + 16 + 2},
  };
  for (const Case& c : cases) {
    Particle p = piece(c.kind);
    p.x = c.x;
    Mesh m;
    build_particle_mesh({p}, m);
    const int first = dl->IdxBuffer.Size;
    paint_particle_mesh(dl, m, ParticlesHidden{false, cover});
    EXPECT_EQ(std::size_t(dl->IdxBuffer.Size - first), 3 * c.kept_triangles) << c.what;
  }
}

}  // namespace
}  // namespace kv
