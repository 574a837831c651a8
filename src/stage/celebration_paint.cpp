// The celebration pieces' mesh.
#include "stage/celebration_paint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "stage/paint.h"
#include "stage/palette.h"

namespace kv {

namespace {

// Scales every channel, alpha included, by a, with rounding and a clamp to 0..255; for example,
// 200 at a = 0.5 gives 100.
Rgba faded(Rgba c, float a) {
  auto ch = [a](std::uint8_t v) {
    const float x = static_cast<float>(v) * a + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 255.0f));
  };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace

void build_particle_mesh(const std::vector<Particle>& particles, Mesh& mesh) {
  mesh.clear();
  for (const Particle& p : particles) {
    // A particle stays at full strength until the last 0.6 of its life, then fades linearly to
    // zero; 0.3 left gives a = 0.5, and past its life a clamps to 0.
    const float a = std::clamp((p.life - p.age) / 0.6f, 0.0f, 1.0f);
    const ImVec2 at(p.x, p.y);
    switch (p.kind) {
      case ParticleKind::Paper: {
        // When c is negative the paper's back shows, darkened to 0.75. The short side v scales
        // with c, so the quad narrows to a line as c nears 0.
        const float c = std::cos(1.3f * p.angle);
        Rgba col = p.colour;
        if (c < 0.0f) {
          auto dark = [](std::uint8_t v) { return static_cast<std::uint8_t>(0.75f * v + 0.5f); };
          col = Rgba{dark(col.r), dark(col.g), dark(col.b), dark(col.a)};
        }
        col = faded(col, a);
        const ImVec2 u(p.size * std::cos(p.angle), p.size * std::sin(p.angle));
        const float vl = 0.6f * p.size * c;
        const ImVec2 v(vl * std::cos(p.angle + 1.5708f), vl * std::sin(p.angle + 1.5708f));
        mesh_add_quad(mesh, ImVec2(at.x - u.x - v.x, at.y - u.y - v.y),
                      ImVec2(at.x + u.x - v.x, at.y + u.y - v.y),
                      ImVec2(at.x + u.x + v.x, at.y + u.y + v.y),
                      ImVec2(at.x - u.x + v.x, at.y - u.y + v.y), col);
        break;
      }
      case ParticleKind::Coin: {
        // The coin's width follows |cos(1.1 angle)| but stays at least 0.12 of its height, so an
        // edge-on coin never vanishes. Rim, face and a square hole are drawn in that order.
        const float s = std::max(std::abs(std::cos(1.1f * p.angle)), 0.12f);
        mesh_add_disc(mesh, at, p.size * s, p.size, faded(kCoinRim, a));
        mesh_add_disc(mesh, at, 0.82f * p.size * s, 0.82f * p.size, faded(kCoinFace, a));
        const float hx = 0.28f * p.size * s, hy = 0.28f * p.size;
        const ImU32 hole = straight_colour(faded(kCoinHole, a));
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({ImVec2(at.x - hx, at.y - hy), hole});
        mesh.vertices.push_back({ImVec2(at.x + hx, at.y - hy), hole});
        mesh.vertices.push_back({ImVec2(at.x - hx, at.y + hy), hole});
        mesh.vertices.push_back({ImVec2(at.x + hx, at.y + hy), hole});
        for (std::uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) mesh.indices.push_back(base + i);
        break;
      }
      case ParticleKind::Spark: {
        // A spark is a triangle from a base across its head, perpendicular to the velocity, to a
        // tail 0.05 of the velocity behind; the tail fades to transparent, and a disc sits on top.
        // Zero velocity leaves d, and so the base, at zero.
        const ImU32 col = straight_colour(faded(p.colour, a));
        const float len = std::hypot(p.vx, p.vy);
        const ImVec2 d = len > 0.0f ? ImVec2(p.vx / len, p.vy / len) : ImVec2(p.vx, p.vy);
        const ImVec2 q(0.5f * p.size * d.y, -0.5f * p.size * d.x);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({ImVec2(at.x + q.x, at.y + q.y), col});
        mesh.vertices.push_back({ImVec2(at.x - q.x, at.y - q.y), col});
        mesh.vertices.push_back(
            {ImVec2(at.x - 0.05f * p.vx, at.y - 0.05f * p.vy), transparent_of(col)});
        for (std::uint32_t i : {0u, 1u, 2u}) mesh.indices.push_back(base + i);
        const Rgba head = faded(p.colour, a);
        mesh_add_disc(mesh, at, 0.8f * p.size, 0.8f * p.size, head);
        break;
      }
    }
  }
}

void paint_particles(const std::vector<Particle>& particles, ImDrawList* dl) {
  // One buffer reused across frames: a big celebration is about a thousand
  // pieces, rebuilt every frame.
  static thread_local Mesh mesh;
  build_particle_mesh(particles, mesh);
  paint_particle_mesh(dl, mesh);
}

void paint_particle_mesh(ImDrawList* dl, const Mesh& mesh, const ParticlesHidden& hidden) {
  const FlatFill flat(dl);
  const ImVec4& cover = hidden.by_cover;
  // An empty or inverted cover rectangle hides nothing. With neither way of hiding active, the
  // whole mesh is drawn unchanged.
  const bool covered = cover.x < cover.z && cover.y < cover.w;
  if (!hidden.by_opaque_copy && !covered) {
    add_mesh(dl, mesh);
    return;
  }
  static thread_local Mesh seen;  // reused across frames, as above
  static thread_local std::vector<std::uint32_t> moved_to;
  seen.clear();
  // Triangles hidden whole are dropped: those with all three corners opaque when an opaque copy
  // hides them, or all inside the cover rectangle. Kept triangles are copied into seen, and
  // moved_to maps each old vertex to its new index so shared corners are copied once.
  moved_to.assign(mesh.vertices.size(), UINT32_MAX);
  auto opaque = [&](std::uint32_t i) {
    return (mesh.vertices[i].colour & IM_COL32_A_MASK) == IM_COL32_A_MASK;
  };
  // A triangle is convex: with its corners inside the rectangle, so is all of it.
  auto inside = [&](std::uint32_t i) {
    const ImVec2 p = mesh.vertices[i].pos;
    return p.x >= cover.x && p.x <= cover.z && p.y >= cover.y && p.y <= cover.w;
  };
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t* corner = &mesh.indices[t];
    if (hidden.by_opaque_copy && opaque(corner[0]) && opaque(corner[1]) && opaque(corner[2]))
      continue;
    if (covered && inside(corner[0]) && inside(corner[1]) && inside(corner[2])) continue;
    for (int k = 0; k < 3; ++k) {
      std::uint32_t& to = moved_to[corner[k]];
      if (to == UINT32_MAX) {
        to = static_cast<std::uint32_t>(seen.vertices.size());
        seen.vertices.push_back(mesh.vertices[corner[k]]);
      }
      seen.indices.push_back(to);
    }
  }
  add_mesh(dl, seen);
}

}  // namespace kv
