// The UI font atlas on the GPU. ImGui's OpenGL3 backend uploads the atlas as
// RGBA (white with the coverage as alpha) and keeps both CPU copies; the full
// Chinese range makes a 2048 x 4096 atlas, so that is 8 + 32 MB in the heap
// and 32 MB more in the driver. Here the coverage goes up alone, one byte a
// texel where the GL allows (make_coverage_texture, stage/glyph_gl.h), and
// the CPU copy is freed once uploaded, and the memory of the build given back
// (Platform::trim_memory): every rebuild (new characters, another
// DPI) makes a new atlas with pixels of its own.
#pragma once

namespace kv {

class FontTexture {
 public:
  FontTexture() = default;
  FontTexture(const FontTexture&) = delete;
  FontTexture& operator=(const FontTexture&) = delete;

  // Puts io.Fonts's pixels on the GPU in place of the texture before (ImGui's
  // own included) and frees them on the CPU side; from the second upload on,
  // gives back the memory of the build. Needs the current GL context with the
  // backend's device objects made.
  void upload();
  // Deletes the texture (before the GL context goes).
  void release();

 private:
  unsigned name_ = 0;
};

}  // namespace kv
