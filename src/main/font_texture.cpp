#include "main/font_texture.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>

#include "platform/platform.h"
#include "stage/glyph_gl.h"

namespace kv {

void FontTexture::upload() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // The first upload is on the way to the first frame, and the background
  // build (the full range) follows at once: trimming waits for that.
  const bool replacing = name_ != 0;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  release();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  name_ = make_coverage_texture(width, height, pixels);
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(name_)));
  atlas.ClearTexData();
  if (replacing) platform().trim_memory();
}

void FontTexture::release() {
  if (name_) {
    const GLuint name = name_;
    glDeleteTextures(1, &name);
  }
  name_ = 0;
}

}  // namespace kv
