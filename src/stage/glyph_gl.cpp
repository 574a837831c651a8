// The OpenGL home of the stage glyph pages and of the UI atlas's texture (see
// glyph_gl.h), through the function loader of ImGui's OpenGL3 backend (so it
// works wherever that backend does).
#include "stage/glyph_gl.h"

#include <imgui_impl_opengl3_loader.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "stage/gl_names.h"
#include "stage/glyph_cache.h"

namespace kv {

using namespace gl;

namespace {

using TexSubImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                      const void*);

GLuint texture_name(ImTextureID id) {
  return static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id));
}

// Binds `name` for the scope and restores what ImGui had bound; the unpack
// alignment is one byte for the scope.
class BoundTexture {
 public:
  explicit BoundTexture(GLuint name) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glGetIntegerv(kUnpackAlignment, &alignment_);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(kUnpackAlignment, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  ~BoundTexture() {
    glPixelStorei(kUnpackAlignment, alignment_);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_));
  }
  BoundTexture(const BoundTexture&) = delete;
  BoundTexture& operator=(const BoundTexture&) = delete;

 private:
  GLint previous_ = 0, alignment_ = 4;
};

// Whether the context is OpenGL `major`.`minor` or later, or has `extension`.
bool has_gl_feature(GLint major, GLint minor, const char* extension) {
  GLint have_major = 0, have_minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &have_major);
  glGetIntegerv(GL_MINOR_VERSION, &have_minor);
  if (have_major > major || (have_major == major && have_minor >= minor)) return true;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (name && std::strcmp(name, extension) == 0) return true;
  }
  return false;
}

// Texture swizzles are core from OpenGL 3.3; a 3.0 to 3.2 context may have
// them as an extension. Asked once: one GL context serves the process.
bool has_swizzle() {
  static const bool has = has_gl_feature(3, 3, "GL_ARB_texture_swizzle");
  return has;
}

using ClearTexImage = void(APIENTRY*)(GLuint, GLint, GLenum, GLenum, const void*);

// glClearTexImage (OpenGL 4.4, or an extension), else null. The loader hands
// out an entry point for any name: the version says whether it works.
ClearTexImage clear_tex_image() {
  static const ClearTexImage f = []() -> ClearTexImage {
    if (!has_gl_feature(4, 4, "GL_ARB_clear_texture")) return nullptr;
    return reinterpret_cast<ClearTexImage>(imgl3wGetProcAddress("glClearTexImage"));
  }();
  return f;
}

// White texels with `coverage` as alpha, for a context without swizzles.
std::vector<std::uint8_t> as_rgba(int w, int h, const std::uint8_t* coverage) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) rgba[i * 4 + 3] = coverage[i];
  return rgba;
}

TexSubImage2D sub_image() {
  static const auto f = reinterpret_cast<TexSubImage2D>(imgl3wGetProcAddress("glTexSubImage2D"));
  return f;
}

// The bound two-channel page read as RGBA: the brightness (red) in the three
// colours, the coverage (green) as alpha.
void swizzle_coverage() {
  const GLint from[] = {static_cast<GLint>(kRed), static_cast<GLint>(kRed),
                        static_cast<GLint>(kRed), static_cast<GLint>(kGreen)};
  for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, kSwizzle[i], from[i]);
}

// The glyph pages keep the texels' brightness beside their alpha (two bytes
// a texel where a swizzle allows, else RGBA): the glyph cells are white, the
// gaps between them transparent black, and a glyph drawn at a scaled size
// blends its edge with the gap exactly as in RGBA.
class GlBackend final : public GlyphTextureBackend {
 public:
  int max_texture_size() override {
    GLint n = 0;
    glGetIntegerv(kMaxTextureSize, &n);
    return n > 0 ? n : 1024;
  }

  ImTextureID create_page(int size) override {
    if (!sub_image() || size <= 0) return nullptr;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return nullptr;
    BoundTexture bound(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapS, kClampToEdge);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapT, kClampToEdge);
    // Cleared, so a sample just outside a glyph reads transparent. Where the
    // GL clears a texture itself no zeros are handed over (a software
    // renderer would copy all 8 MB of them on the way to the first frame);
    // elsewhere calloc's large blocks come zeroed from the system.
    const bool two_channels = has_swizzle();
    const GLenum format = two_channels ? kRg : GL_RGBA;
    std::unique_ptr<void, decltype(&std::free)> zeros(nullptr, &std::free);
    if (!clear_tex_image()) {
      zeros.reset(std::calloc(static_cast<std::size_t>(size) * size, two_channels ? 2 : 4));
      if (!zeros) {
        glDeleteTextures(1, &name);
        return nullptr;
      }
    }
    glTexImage2D(GL_TEXTURE_2D, 0, two_channels ? kRg8 : GL_RGBA, size, size, 0, format,
                 GL_UNSIGNED_BYTE, zeros.get());
    if (clear_tex_image()) clear_tex_image()(name, 0, format, GL_UNSIGNED_BYTE, nullptr);
    if (two_channels) swizzle_coverage();
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
  }

  void update_page(ImTextureID page, int x, int y, int w, int h,
                   const std::uint8_t* rgba) override {
    if (!sub_image() || !page) return;
    BoundTexture bound(texture_name(page));
    if (!has_swizzle()) {
      sub_image()(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      return;
    }
    texels_.resize(static_cast<std::size_t>(w) * h * 2);
    for (std::size_t i = 0; i * 2 < texels_.size(); ++i) {
      texels_[i * 2] = rgba[i * 4];
      texels_[i * 2 + 1] = rgba[i * 4 + 3];
    }
    sub_image()(GL_TEXTURE_2D, 0, x, y, w, h, kRg, GL_UNSIGNED_BYTE, texels_.data());
  }

  void destroy_page(ImTextureID page) override {
    const GLuint name = texture_name(page);
    if (name) glDeleteTextures(1, &name);
  }

 private:
  std::vector<std::uint8_t> texels_;
};

}  // namespace

unsigned make_coverage_texture(int w, int h, const std::uint8_t* coverage) {
  if (w <= 0 || h <= 0 || !coverage) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  BoundTexture bound(name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (has_swizzle()) {
    glTexImage2D(GL_TEXTURE_2D, 0, kR8, w, h, 0, kRed, GL_UNSIGNED_BYTE, coverage);
    const GLint from[] = {GL_ONE, GL_ONE, GL_ONE, static_cast<GLint>(kRed)};
    for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, kSwizzle[i], from[i]);
  } else {
    const std::vector<std::uint8_t> rgba = as_rgba(w, h, coverage);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  return name;
}

std::unique_ptr<GlyphTextureBackend> make_gl_glyph_backend() {
  return std::make_unique<GlBackend>();
}

}  // namespace kv
