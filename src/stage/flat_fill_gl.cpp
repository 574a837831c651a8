// The 1 x 1 white texture of flat fills, blending turned off for opaque ones
// and the unfiltered sampler of text drawn texel for pixel (paint.h), lent to
// the painters as renderer services (renderer_services.h), through the
// function loader of ImGui's OpenGL3 backend, as the glyph pages.
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>
#include <initializer_list>
#include <string>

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

// ---- the colour-only program ----
// Flat fills sample the white texel: the colour is the vertex colour, which a
// program without the texture gives exactly, for about a third less work per
// pixel on a software renderer. The colour is blended across a shape without
// perspective: the projection is flat (w is 1 at every corner), so the
// colours are the same, and a software renderer saves a division and a
// product a pixel. Made at its first use, from the attribute places of the
// program it stands in for (ImGui's), and given that program's projection
// each time.
using BindAttribLocation = void(APIENTRY*)(GLuint, GLuint, const GLchar*);
using GetUniformfv = void(APIENTRY*)(GLuint, GLint, GLfloat*);

struct FlatProgram {
  std::string version;  // the GLSL version line ImGui's shaders use
  GLuint program = 0;
  GLint projection = -1;
  GLuint made_for = 0;  // the program whose attribute places it shares
  GLint for_projection = -1;
  GLuint replaced = 0;            // the program to go back to
  int depth = 0;                  // fills open inside the one that switched
  ImTextureID texture = nullptr;  // the fill texture
  bool failed = false;
};
FlatProgram g_flat;  // the GUI thread's alone

GLuint compile(GLenum kind, const std::string& source) {
  const GLuint shader = glCreateShader(kind);
  if (!shader) return 0;
  const GLchar* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

void begin_flat_program(const ImDrawList* list, const ImDrawCmd* cmd);

void drop_flat_program() {
  if (g_flat.program) glDeleteProgram(g_flat.program);
  g_flat.program = 0;
  g_flat.made_for = 0;
  g_flat.projection = g_flat.for_projection = -1;
}

// A program of `vertex` and `fragment` (after ImGui's GLSL version line)
// reading the attributes `names` at the places ImGui's program `imgui` has
// them; 0 where it cannot be made.
GLuint link_beside(GLuint imgui, const char* vertex, const char* fragment,
                   std::initializer_list<const char*> names) {
  auto bind = reinterpret_cast<BindAttribLocation>(imgl3wGetProcAddress("glBindAttribLocation"));
  if (!bind || g_flat.version.empty()) return 0;
  for (const char* name : names)
    if (glGetAttribLocation(imgui, name) < 0) return 0;
  const GLuint vs = compile(GL_VERTEX_SHADER, g_flat.version + vertex);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, g_flat.version + fragment);
  const GLuint program = vs && fs ? glCreateProgram() : 0;
  if (program) {
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    for (const char* name : names)
      bind(program, static_cast<GLuint>(glGetAttribLocation(imgui, name)), name);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  GLint linked = 0;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    if (program) glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool make_flat_program(GLuint imgui) {
  drop_flat_program();
  const GLint projection = glGetUniformLocation(imgui, "ProjMtx");
  if (projection < 0) return false;
  const GLuint program = link_beside(imgui, R"(
uniform mat4 ProjMtx;
in vec2 Position;
in vec4 Color;
noperspective out vec4 Frag_Color;
void main() {
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)",
                                     R"(
noperspective in vec4 Frag_Color;
out vec4 Out_Color;
void main() { Out_Color = Frag_Color; }
)",
                                     {"Position", "Color"});
  if (!program) return false;
  g_flat.program = program;
  g_flat.projection = glGetUniformLocation(program, "ProjMtx");
  g_flat.made_for = imgui;
  g_flat.for_projection = projection;
  return g_flat.projection >= 0;
}

void end_flat_program(const ImDrawList*, const ImDrawCmd*);

// Whether every command from `cmd` to the end of its fill draws with the
// fill texture (a fill that took another texture inside keeps ImGui's
// program).
bool only_fills_until_end(const ImDrawList* list, const ImDrawCmd* cmd) {
  int depth = 1;
  for (const ImDrawCmd* c = cmd + 1; list && c < list->CmdBuffer.end(); ++c) {
    if (c->UserCallback == begin_flat_program) ++depth;
    if (c->UserCallback == end_flat_program && --depth == 0) return true;
    if (!c->UserCallback && c->ElemCount > 0 && c->GetTexID() != g_flat.texture) return false;
  }
  return false;
}

// The program in use: ImGui's, where a draw callback runs.
GLuint current_program() {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  return static_cast<GLuint>(current);
}

// Puts `program` in use with the projection ImGui's program `imgui` holds at
// `from`, as its uniform `to`; false where that cannot be read.
bool use_with_projection(GLuint program, GLint to, GLuint imgui, GLint from) {
  static const auto get_uniform =
      reinterpret_cast<GetUniformfv>(imgl3wGetProcAddress("glGetUniformfv"));
  if (!get_uniform) return false;
  GLfloat projection[16] = {};
  get_uniform(imgui, from, projection);
  glUseProgram(program);
  glUniformMatrix4fv(to, 1, GL_FALSE, projection);
  return true;
}

void begin_flat_program(const ImDrawList* list, const ImDrawCmd* cmd) {
  const GLuint imgui = current_program();
  if (g_flat.program && imgui == g_flat.program) {
    ++g_flat.depth;  // a fill inside a fill
    return;
  }
  g_flat.depth = 0;
  if (g_flat.failed || !imgui || !only_fills_until_end(list, cmd)) return;
  if (g_flat.made_for != imgui && !make_flat_program(imgui)) {
    // Fills keep ImGui's program: the same pixels, a little slower.
    drop_flat_program();
    g_flat.failed = true;
    return;
  }
  if (!use_with_projection(g_flat.program, g_flat.projection, imgui, g_flat.for_projection)) return;
  g_flat.replaced = imgui;
  g_flat.depth = 1;
}

void end_flat_program(const ImDrawList*, const ImDrawCmd*) {
  if (g_flat.depth > 1) {
    --g_flat.depth;
    return;
  }
  if (g_flat.depth == 1 && g_flat.replaced) glUseProgram(g_flat.replaced);
  g_flat.depth = 0;
  g_flat.replaced = 0;
}

// ---- the picture program ----
// Finished pictures (picture.h) are drawn by ImGui's program without
// perspective, as the fills: the same pixels, a division and two products a
// pixel less for a software renderer. Drawn between begin_picture_draw and
// end_picture_draw, whose reset of the render state puts ImGui's program
// back.
struct PictureProgram {
  GLuint program = 0;
  GLint projection = -1, texture = -1;
  GLuint made_for = 0;
  GLint for_projection = -1;
  bool failed = false;
};
PictureProgram g_picture;  // the GUI thread's alone

void drop_picture_program() {
  if (g_picture.program) glDeleteProgram(g_picture.program);
  g_picture = PictureProgram{};
}

bool make_picture_program(GLuint imgui) {
  drop_picture_program();
  const GLint projection = glGetUniformLocation(imgui, "ProjMtx");
  if (projection < 0) return false;
  const GLuint program = link_beside(imgui, R"(
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 UV;
in vec4 Color;
noperspective out vec2 Frag_UV;
noperspective out vec4 Frag_Color;
void main() {
  Frag_UV = UV;
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)",
                                     R"(
uniform sampler2D Texture;
noperspective in vec2 Frag_UV;
noperspective in vec4 Frag_Color;
out vec4 Out_Color;
void main() { Out_Color = Frag_Color * texture(Texture, Frag_UV.st); }
)",
                                     {"Position", "UV", "Color"});
  if (!program) return false;
  g_picture.program = program;
  g_picture.projection = glGetUniformLocation(program, "ProjMtx");
  g_picture.texture = glGetUniformLocation(program, "Texture");
  g_picture.made_for = imgui;
  g_picture.for_projection = projection;
  return g_picture.projection >= 0 && g_picture.texture >= 0;
}

void begin_picture_program(const ImDrawList*, const ImDrawCmd*) {
  const GLuint imgui = current_program();
  if (g_picture.failed || !imgui || imgui == g_picture.program || imgui == g_flat.program) return;
  if (g_picture.made_for != imgui && !make_picture_program(imgui)) {
    // Pictures keep ImGui's program: the same pixels, a little slower.
    drop_picture_program();
    g_picture.failed = true;
    return;
  }
  if (use_with_projection(g_picture.program, g_picture.projection, imgui, g_picture.for_projection))
    glUniform1i(g_picture.texture, 0);
}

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

void add_flat_fill_services(RendererServices& services, ImTextureID texture,
                            const char* glsl_version) {
  services.flat_fill_texture = texture;
  if (!texture) return;
  services.blending_off = stop_blending;
  services.blending_on = restart_blending;
  if (!glsl_version) return;
  g_flat = FlatProgram{};
  g_flat.version = std::string(glsl_version) + "\n";
  g_flat.texture = texture;
  services.flat_begin = begin_flat_program;
  services.flat_end = end_flat_program;
  g_picture = PictureProgram{};
  services.picture_begin = begin_picture_program;
}

void destroy_flat_fill_texture(ImTextureID texture) {
  drop_flat_program();
  drop_picture_program();
  g_flat = FlatProgram{};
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
