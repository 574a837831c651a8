#include "main/font_texture.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>
#include <cstring>

namespace kv {

namespace {

// Constants the backend's small loader does not name.
constexpr GLenum kUnpackAlignment = 0x0CF5;
constexpr GLenum kRed = 0x1903;
constexpr GLint kR8 = 0x8229;
constexpr GLenum kSwizzle[] = {0x8E42, 0x8E43, 0x8E44, 0x8E45};  // R, G, B, A

// Texture swizzles are core from OpenGL 3.3; a 3.0 to 3.2 context may have
// them as an extension.
bool has_swizzle() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major > 3 || (major == 3 && minor >= 3)) return true;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (name && std::strcmp(name, "GL_ARB_texture_swizzle") == 0) return true;
  }
  return false;
}

}  // namespace

void FontTexture::upload() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  release();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (!pixels) return;

  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(kUnpackAlignment, &alignment);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(kUnpackAlignment, 1);
  if (has_swizzle()) {
    glTexImage2D(GL_TEXTURE_2D, 0, kR8, width, height, 0, kRed, GL_UNSIGNED_BYTE, pixels);
    const GLint from[] = {GL_ONE, GL_ONE, GL_ONE, static_cast<GLint>(kRed)};
    for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, kSwizzle[i], from[i]);
  } else {
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  glPixelStorei(kUnpackAlignment, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  name_ = name;
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name)));
  atlas.ClearTexData();
}

void FontTexture::release() {
  if (name_) {
    const GLuint name = name_;
    glDeleteTextures(1, &name);
  }
  name_ = 0;
}

}  // namespace kv
