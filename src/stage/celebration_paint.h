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

}  // namespace kv
