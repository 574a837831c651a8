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

// Adds a mesh of build_particle_mesh as paint_particles does. With
// `painted_again_opaque`, the triangles opaque at all three corners are left
// out: the caller paints the same mesh again, unchanged, over everything
// painted in between (the result card's confetti in front of it), and that
// copy hides them pixel for pixel. A software renderer pays for every
// triangle and pixel twice otherwise.
void paint_particle_mesh(ImDrawList* dl, const Mesh& mesh, bool painted_again_opaque);

}  // namespace kv
