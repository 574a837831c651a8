// Painting the celebration pieces of celebration.h.
#pragma once

#include <imgui.h>

#include <vector>

#include "core/celebration.h"

namespace kv {

// Every piece as one mesh shape (added even when there are none).
void paint_particles(const std::vector<Particle>& particles, ImDrawList* dl);

struct Mesh;
// The mesh that paint_particles adds.
void build_particle_mesh(const std::vector<Particle>& particles, Mesh& mesh);

// What is painted later over the pieces, hiding them pixel for pixel.
struct ParticlesHidden {
  // The same mesh, unchanged, over everything painted in between (the result
  // card's confetti in front of it): it hides the triangles opaque at all
  // three corners.
  bool by_opaque_copy = false;
  // Something opaque over this rectangle (x0, y0, x1, y1; empty: nothing)
  // hides the triangles inside it.
  ImVec4 by_cover{0.0f, 0.0f, 0.0f, 0.0f};
};

// Adds a mesh of build_particle_mesh as paint_particles does, leaving out the
// triangles that `hidden` hides. A software renderer pays for every triangle
// and pixel painted over again.
void paint_particle_mesh(ImDrawList* dl, const Mesh& mesh, const ParticlesHidden& hidden = {});

}  // namespace kv
