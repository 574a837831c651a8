// Finished pictures: draw lists rendered once into a texture by ImGui's own
// OpenGL3 renderer, so they blend exactly as on screen, then drawn frame
// after frame as one textured shape with premultiplied alpha while what
// decides their pixels stays the same. A software renderer then shades each
// pixel of a stack of layers once a frame. Outlined texts (outline_gl.cpp),
// the turning part of the wheel (wheel_picture_gl.cpp; at rest with its rim
// and lamps) and the panels at rest (window_pictures_gl.cpp) are kept so.
//
// Sections: when a picture is made (pure); rendering and drawing (OpenGL,
// picture_gl.cpp); windows kept as pictures (window_pictures_gl.cpp).
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// ---- when a picture is made ----
// Pictures kept for up to N keys (a key: everything that decides a picture's
// pixels), each as long as nothing else needs its place: a picture that
// comes back (a blinking cell) is drawn again at once. A picture is made only
// for a key drawn in the frame before too: something that changes every
// frame would otherwise be rendered twice a frame, into the picture and then
// again for the next key.
template <class Key, std::size_t N = 1>
class PictureSlots {
 public:
  enum class Step {
    Paint,  // paint directly; the slot's picture, if any, is stale and goes
    Make,   // make the slot's picture now, then say whether it was made
    Draw,   // draw the slot's picture
  };
  struct Next {
    Step step = Step::Paint;
    std::size_t slot = 0;
  };
  // The step for `key` drawn in frame `frame` (ImGui's frame count). A new
  // key takes the slot drawn longest ago.
  Next next(const Key& key, int frame) {
    std::size_t i = 0;
    while (i < N && !(slots_[i].seen && slots_[i].key == key)) ++i;
    if (i == N) {
      i = 0;
      for (std::size_t k = 1; k < N; ++k)
        if (slots_[k].last_frame < slots_[i].last_frame) i = k;
      slots_[i] = Slot{key, true, false, false, frame};
      return {Step::Paint, i};
    }
    Slot& s = slots_[i];
    const bool seen_before = s.last_frame == frame - 1;
    s.last_frame = frame;
    if (s.made) return {Step::Draw, i};
    if (s.failed || !seen_before) return {Step::Paint, i};
    return {Step::Make, i};
  }
  // After Make: a picture that could not be made is not tried again for
  // the same key.
  void made(std::size_t slot, bool ok) {
    slots_[slot].made = ok;
    slots_[slot].failed = !ok;
  }
  void forget() { *this = PictureSlots{}; }

 private:
  struct Slot {
    Key key{};
    bool seen = false, made = false, failed = false;
    int last_frame = 0;
  };
  std::array<Slot, N> slots_{};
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
// The same for `count` lists drawn one after the other.
PictureTexture render_picture_lists(ImDrawList* const* lists, int count, int x0, int y0, int w,
                                    int h, float pixel_scale, bool smooth);
void drop_picture(PictureTexture& picture);

// Shapes drawn into `dl` between these two sample the picture, with
// premultiplied blending.
void begin_picture_draw(ImDrawList* dl, const PictureTexture& picture);
void end_picture_draw(ImDrawList* dl);
// Between those two: shapes drawn after this sample the picture filtered
// (`smooth`, for a picture drawn scaled) or texel by texel. Pictures made
// unfiltered must be set back before the end.
void smooth_picture_draw(ImDrawList* dl, const PictureTexture& picture, bool smooth);

// ---- windows kept as pictures ----
// The bytes of `data` appended to `out`; of a draw list, everything that
// decides what it paints (its commands field by field, its vertices and
// indices): lists with the same bytes paint the same, textures unchanged.
void append_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size);
void append_draw_list_bytes(std::vector<unsigned char>& out, const ImDrawList& list);

// A panel with an opaque ground, drawn by its window's draw list and those
// of its child windows (which follow it in the frame's draw data), is drawn
// from its finished picture while those lists stay the same from frame to
// frame: the side panel and the top bar change only when the user acts or a
// notice changes. The panel tells its list and rectangle each frame;
// draw_windows_from_pictures, after ImGui::Render and anything that still
// moves vertices, puts the pictures in place of the lists that have not
// changed since the frame before; nothing where the picture framebuffer is
// not started. The pictures go before the framebuffer does.
void note_opaque_window(ImDrawList* list, ImVec2 min, ImVec2 max);
// Rectangles whose every pixel the frame paints opaquely, whatever lies
// under them (the panels' grounds, the stage's background): nothing need be
// cleared there first. Told while the frame is laid out (note_opaque_window
// tells its rectangle too), taken once by the runner.
void note_opaque_ground(ImVec2 min, ImVec2 max);
std::vector<ImVec4> take_opaque_grounds();
void draw_windows_from_pictures(ImDrawData& draw_data, std::size_t glyph_state);
void drop_window_pictures();

}  // namespace kv
