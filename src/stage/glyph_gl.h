// Textures of glyph coverage on OpenGL, through the function loader of ImGui's
// OpenGL3 backend. ImGui's shader reads its font texture as white texels with
// the coverage as alpha; with a texture swizzle (OpenGL 3.3, or an extension
// before) one byte a texel gives the same samples, a quarter of the memory of
// RGBA. Without one the texels go up as RGBA. Needs a current GL context with
// that backend initialised.
#pragma once

#include <cstdint>

namespace kv {

// A new w x h texture of white texels with `coverage` (w * h bytes, rows from
// the top) as alpha, filtered linearly; 0 when none could be made. Leaves the
// texture binding as it was.
unsigned make_coverage_texture(int w, int h, const std::uint8_t* coverage);

}  // namespace kv
