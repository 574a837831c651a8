// The OpenGL home of the stage glyph pages, through the function loader of
// ImGui's OpenGL3 backend (so it works wherever that backend does).
#include <imgui_impl_opengl3_loader.h>

#include <vector>

#include "stage/glyph_cache.h"

namespace kv {

namespace {

// Core-profile constants the backend's small loader does not name.
constexpr GLenum kMaxTextureSize = 0x0D33;
constexpr GLenum kUnpackAlignment = 0x0CF5;
constexpr GLenum kTextureWrapS = 0x2802;
constexpr GLenum kTextureWrapT = 0x2803;
constexpr GLint kClampToEdge = 0x812F;

using TexSubImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                      const void*);

GLuint texture_name(ImTextureID id) {
  return static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id));
}

// Binds `name` for the scope and restores what ImGui had bound.
class BoundTexture {
 public:
  explicit BoundTexture(GLuint name) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  ~BoundTexture() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
  BoundTexture(const BoundTexture&) = delete;
  BoundTexture& operator=(const BoundTexture&) = delete;

 private:
  GLint previous_ = 0;
};

class GlBackend final : public GlyphTextureBackend {
 public:
  GlBackend() {
    sub_image_ = reinterpret_cast<TexSubImage2D>(imgl3wGetProcAddress("glTexSubImage2D"));
  }

  int max_texture_size() override {
    GLint n = 0;
    glGetIntegerv(kMaxTextureSize, &n);
    return n > 0 ? n : 1024;
  }

  ImTextureID create_page(int size) override {
    if (!sub_image_ || size <= 0) return nullptr;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return nullptr;
    BoundTexture bound(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapS, kClampToEdge);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapT, kClampToEdge);
    // Cleared, so a sample just outside a glyph reads transparent.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size) * size * 4, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name));
  }

  void update_page(ImTextureID page, int x, int y, int w, int h,
                   const std::uint8_t* rgba) override {
    if (!sub_image_ || !page) return;
    BoundTexture bound(texture_name(page));
    GLint alignment = 4;
    glGetIntegerv(kUnpackAlignment, &alignment);
    glPixelStorei(kUnpackAlignment, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    sub_image_(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(kUnpackAlignment, alignment);
  }

  void destroy_page(ImTextureID page) override {
    const GLuint name = texture_name(page);
    if (name) glDeleteTextures(1, &name);
  }

 private:
  TexSubImage2D sub_image_ = nullptr;
};

}  // namespace

std::unique_ptr<GlyphTextureBackend> make_gl_glyph_backend() {
  return std::make_unique<GlBackend>();
}

}  // namespace kv
