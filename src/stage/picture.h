// Finished pictures: draw lists rendered once into a texture by ImGui's own
// OpenGL3 renderer, so they blend exactly as on screen, then drawn frame
// after frame as one textured shape with premultiplied alpha while what
// decides their pixels stays the same. A software renderer then shades each
// pixel of a stack of layers once a frame. Outlined texts (outline_gl.cpp)
// and the turning part of the wheel (wheel_picture_gl.cpp) are kept so.
//
// Sections: when a picture is made (pure); rendering and drawing (OpenGL,
// picture_gl.cpp).
#pragma once

#include <imgui.h>

#include <cstdint>

namespace kv {

// ---- when a picture is made ----
// One picture kept for one key (everything that decides its pixels). A
// picture is made only for a key drawn in the frame before too: something
// that changes every frame would otherwise be rendered twice a frame, into
// the picture and then again for the next key.
template <class Key>
class PictureSlot {
 public:
  enum class Step {
    Paint,  // paint directly; a picture held is stale and goes
    Make,   // make the picture now, then say whether it was made
    Draw,   // draw the picture held
  };
  // The step for `key` drawn in frame `frame` (ImGui's frame count).
  Step next(const Key& key, int frame) {
    if (!seen_ || last_frame_ < frame - 1 || !(key_ == key)) {
      key_ = key;
      seen_ = true;
      made_ = failed_ = false;
      last_frame_ = frame;
      return Step::Paint;
    }
    const bool seen_before = last_frame_ < frame;
    last_frame_ = frame;
    if (made_) return Step::Draw;
    if (failed_ || !seen_before) return Step::Paint;
    return Step::Make;
  }
  // After Make: a picture that could not be made is not tried again for
  // the same key.
  void made(bool ok) {
    made_ = ok;
    failed_ = !ok;
  }
  void forget() { *this = PictureSlot{}; }

 private:
  Key key_{};
  bool seen_ = false, made_ = false, failed_ = false;
  int last_frame_ = 0;
};

// ---- rendering and drawing ----
// A picture in a texture: the screen's pixels from (x0, y0), w x h of them,
// rows from the bottom up as the renderer writes them; the colours
// premultiplied. The generation tells a new picture from an old one whose
// texture name it reuses.
struct PictureTexture {
  unsigned texture = 0;  // 0: none
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::uintptr_t generation = 0;
};

// The framebuffer that pictures are rendered through; needs the OpenGL
// context. False where none can be had (the stage then paints directly).
bool start_picture_framebuffer();
bool picture_framebuffer_ready();
void stop_picture_framebuffer();  // before the context goes; pictures must be dropped first

// An empty draw list for a picture, its clip rectangle set, drawing with the
// font atlas as ImGui's window lists do.
void begin_picture_list(ImDrawList& list, const ImVec4& clip);
// Renders `list` into a new texture of the pixels x0, y0, w, h at `pixel_scale`
// pixels a point, sampled `smooth`ly (filtered) or not; texture 0 where it
// cannot (too big, no framebuffer, a scale that would not map the picture
// texel for pixel).
PictureTexture render_picture(ImDrawList& list, int x0, int y0, int w, int h, float pixel_scale,
                              bool smooth);
void drop_picture(PictureTexture& picture);

// Shapes drawn into `dl` between these two sample the picture, with
// premultiplied blending.
void begin_picture_draw(ImDrawList* dl, const PictureTexture& picture);
void end_picture_draw(ImDrawList* dl);

}  // namespace kv
