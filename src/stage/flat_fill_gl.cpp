// The 1 x 1 white texture of flat fills (paint.h), through the function
// loader of ImGui's OpenGL3 backend, as the glyph pages.
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>

#include "stage/paint.h"

namespace kv {

namespace {

constexpr GLint kNearest = 0x2600;  // GL_NEAREST, which the small loader does not name

}  // namespace

ImTextureID create_flat_fill_texture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return nullptr;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kNearest);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kNearest);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
}

void destroy_flat_fill_texture(ImTextureID texture) {
  const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
  if (name) glDeleteTextures(1, &name);
}

}  // namespace kv
