// The 1 x 1 white texture of flat fills, blending turned off for opaque ones
// and the unfiltered sampler of text drawn texel for pixel (paint.h), lent to
// the painters as renderer services (renderer_services.h), through the
// function loader of ImGui's OpenGL3 backend, as the glyph pages.
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>

#include "stage/gl_names.h"
#include "stage/renderer_services.h"

namespace kv {

using namespace gl;

namespace {

// Sampler objects (OpenGL 3.3).
using GenSamplers = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteSamplers = void(APIENTRY*)(GLsizei, const GLuint*);
using SamplerParameteri = void(APIENTRY*)(GLuint, GLenum, GLint);
using BindSampler = void(APIENTRY*)(GLuint, GLuint);

struct Sampler {
  GLuint name = 0;
  BindSampler bind = nullptr;
  DeleteSamplers remove = nullptr;
};
Sampler g_sampler;  // the GUI thread's alone

void bind_unfiltered(const ImDrawList*, const ImDrawCmd*) { g_sampler.bind(0, g_sampler.name); }
void unbind_unfiltered(const ImDrawList*, const ImDrawCmd*) { g_sampler.bind(0, 0); }

}  // namespace

void stop_blending(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }
void restart_blending(const ImDrawList*, const ImDrawCmd*) { glEnable(GL_BLEND); }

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

void add_flat_fill_services(RendererServices& services, ImTextureID texture) {
  services.flat_fill_texture = texture;
  if (!texture) return;
  services.blending_off = stop_blending;
  services.blending_on = restart_blending;
}

void destroy_flat_fill_texture(ImTextureID texture) {
  const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
  if (name) glDeleteTextures(1, &name);
}

bool start_unfiltered_text(RendererServices& services) {
  // ImGui's renderer puts the sampler binding back to none only from 3.3 on.
  GLint major = 0, minor = 0;
  glGetIntegerv(kMajorVersion, &major);
  glGetIntegerv(kMinorVersion, &minor);
  if (major * 10 + minor < 33) return false;
  auto gen = reinterpret_cast<GenSamplers>(imgl3wGetProcAddress("glGenSamplers"));
  auto parameter = reinterpret_cast<SamplerParameteri>(imgl3wGetProcAddress("glSamplerParameteri"));
  Sampler s;
  s.bind = reinterpret_cast<BindSampler>(imgl3wGetProcAddress("glBindSampler"));
  s.remove = reinterpret_cast<DeleteSamplers>(imgl3wGetProcAddress("glDeleteSamplers"));
  if (!gen || !parameter || !s.bind || !s.remove) return false;
  gen(1, &s.name);
  if (s.name == 0) return false;
  parameter(s.name, GL_TEXTURE_MIN_FILTER, kNearest);
  parameter(s.name, GL_TEXTURE_MAG_FILTER, kNearest);
  parameter(s.name, kTextureWrapS, kClampToEdge);
  parameter(s.name, kTextureWrapT, kClampToEdge);
  g_sampler = s;
  services.unfiltered_bind = bind_unfiltered;
  services.unfiltered_unbind = unbind_unfiltered;
  return true;
}

void stop_unfiltered_text() {
  if (g_sampler.name) g_sampler.remove(1, &g_sampler.name);
  g_sampler = Sampler{};
}

}  // namespace kv
