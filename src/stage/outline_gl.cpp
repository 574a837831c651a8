// Outlined text kept as finished pictures (paint.h, picture.h): the 12
// copies and the text are rendered once into a texture and drawn as one quad
// for as long as the same text stays in the same place. A software renderer
// then shades each pixel of a big name once a frame instead of 13 times.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/paint.h"
#include "stage/picture.h"
#include "stage/renderer_services.h"

namespace kv {

namespace {

// What decides a picture's pixels: the text, its font and colours, where it
// lies within a pixel (glyphs snap to whole pixels from there: moved by whole
// pixels, the picture moves with them), its clip rectangle, the pixel scale
// and the fonts in use.
struct Key {
  std::string text;
  float x = 0, y = 0, size = 0, outline = 0, scale = 0;  // x, y: fractions of a pixel
  bool bold = false;
  Rgba text_colour, outline_colour;
  ImVec4 clip;
  std::size_t fonts = 0;

  bool operator==(const Key& o) const {
    auto same = [](Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    return text == o.text && x == o.x && y == o.y && size == o.size && outline == o.outline &&
           scale == o.scale && bold == o.bold && same(text_colour, o.text_colour) &&
           same(outline_colour, o.outline_colour) && clip.x == o.clip.x && clip.y == o.clip.y &&
           clip.z == o.clip.z && clip.w == o.clip.w && fonts == o.fonts;
  }
};

struct Picture {
  Key key;
  PictureTexture texture;  // none: seen once, not made yet
  int last_frame = 0;
  int origin_x = 0, origin_y = 0;  // the whole pixel the text started on when it was made
  bool whole = false;              // nothing of it was clipped away
  bool failed = false;             // could not be made: painted directly while it stays
};

// A text that moves or changes every frame (a card popping in) would be
// rendered twice a frame: a picture is made only for a text drawn the same
// in the frame before. A few at a time: the stage shows a title and a name.
constexpr std::size_t kMaxPictures = 8;

std::vector<Picture> g_pictures;  // the GUI thread's alone

// Renders the copies of `t`, clipped to `clip`, into a new texture; false
// where it cannot (nothing to show, too big, a scale the renderer would not
// map texel for pixel).
bool make_picture(Picture& p, const OutlinedText& t, const ImVec4& clip, float ps) {
  ImDrawList list(ImGui::GetDrawListSharedData());
  begin_picture_list(list, clip);
  paint_outline_copies(&list, t);
  if (list.VtxBuffer.Size == 0) return false;
  ImVec2 lo(clip.z, clip.w), hi(clip.x, clip.y);
  for (const ImDrawVert& v : list.VtxBuffer) {
    lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
    hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
  }
  p.whole = lo.x >= clip.x && lo.y >= clip.y && hi.x <= clip.z && hi.y <= clip.w;
  lo = ImVec2(std::max(lo.x, clip.x), std::max(lo.y, clip.y));
  hi = ImVec2(std::min(hi.x, clip.z), std::min(hi.y, clip.w));
  const float x0 = std::floor(lo.x * ps), y0 = std::floor(lo.y * ps);
  const float x1 = std::ceil(hi.x * ps), y1 = std::ceil(hi.y * ps);
  if (!(x1 > x0 && y1 > y0)) return false;
  p.texture = render_picture(list, static_cast<int>(x0), static_cast<int>(y0),
                             static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), ps, false);
  return p.texture.texture != 0;
}

// The frame that last made a picture: pictures made ahead of time (a card
// about to pop in) or for a scaled draw come one a frame, so that no frame
// pays for more than one text's copies.
int g_made_in_frame = -1;

// Where `t` is found among the pictures: the picture (null: none, and no
// room for one), how many whole pixels it lies from where it was made, and
// whether it was drawn in an earlier frame.
struct Found {
  Picture* picture = nullptr;
  int dx = 0, dy = 0;
  bool seen_before = false;
};

// Finds the picture of `t` drawn into `dl` in frame `frame`, taking a place
// for it (not made yet) where it is new; the picture counts as drawn in this
// frame.
Found find_picture(ImDrawList* dl, const OutlinedText& t, float ps, int frame) {
  const float origin_x = std::floor(t.pos.x * ps), origin_y = std::floor(t.pos.y * ps);
  Key key;
  key.text = t.text;
  key.x = t.pos.x * ps - origin_x, key.y = t.pos.y * ps - origin_y;
  key.size = t.font.size, key.outline = t.outline;
  key.scale = ps, key.bold = t.font.bold;
  key.text_colour = t.text_colour, key.outline_colour = t.outline_colour;
  const ImVec2 clip_min = dl->GetClipRectMin(), clip_max = dl->GetClipRectMax();
  key.clip = ImVec4(clip_min.x, clip_min.y, clip_max.x, clip_max.y);
  key.fonts = stage_font_generation();
  // Pictures not drawn in this frame or the one before go.
  std::erase_if(g_pictures, [&](Picture& p) {
    if (p.last_frame >= frame - 1) return false;
    drop_picture(p.texture);
    return true;
  });
  // A picture made with the text a whole number of pixels away is the same
  // picture moved, where all of it was and still is inside the clip (a
  // winner's name bobbing on the card).
  Found f;
  auto fits = [&](const Picture& p) {
    if (!p.texture.texture) return true;  // made from this text when made
    f.dx = static_cast<int>(origin_x) - p.origin_x, f.dy = static_cast<int>(origin_y) - p.origin_y;
    if (f.dx == 0 && f.dy == 0) return true;
    const PictureTexture& pic = p.texture;
    return p.whole && static_cast<float>(pic.x0 + f.dx) >= key.clip.x * ps &&
           static_cast<float>(pic.y0 + f.dy) >= key.clip.y * ps &&
           static_cast<float>(pic.x0 + pic.w + f.dx) <= key.clip.z * ps &&
           static_cast<float>(pic.y0 + pic.h + f.dy) <= key.clip.w * ps;
  };
  for (Picture& p : g_pictures)
    if (!f.picture && p.key == key && fits(p)) f.picture = &p;
  if (!f.picture) {
    f.dx = f.dy = 0;
    if (g_pictures.size() >= kMaxPictures) return f;
    g_pictures.push_back(Picture{std::move(key), {}, frame});
    f.picture = &g_pictures.back();
    f.picture->origin_x = static_cast<int>(origin_x);
    f.picture->origin_y = static_cast<int>(origin_y);
    return f;
  }
  f.seen_before = f.picture->last_frame < frame;
  f.picture->last_frame = frame;
  return f;
}

// Makes the picture found for `t` where it has none yet; false where it has
// none after.
bool ensure_made(Found& f, const OutlinedText& t, float ps, int frame) {
  Picture& p = *f.picture;
  if (p.texture.texture) return true;
  if (p.failed) return false;
  g_made_in_frame = frame;
  if (!make_picture(p, t, p.key.clip, ps)) {
    p.failed = true;
    return false;
  }
  p.origin_x = static_cast<int>(std::floor(t.pos.x * ps));
  p.origin_y = static_cast<int>(std::floor(t.pos.y * ps));
  f.dx = f.dy = 0;
  return true;
}

// The pixel scale pictures are made at; 0 where none can be.
float picture_scale(ImDrawList* dl) {
  if (!dl || !ImGui::GetCurrentContext()) return 0.0f;
  const float ps = ImGui::GetIO().DisplayFramebufferScale.x;
  if (!(ps > 0.0f) || ps != ImGui::GetIO().DisplayFramebufferScale.y) return 0.0f;
  return ps;
}

// The picture's corners in points, moved by (dx, dy) pixels.
void picture_corners(const PictureTexture& pic, int dx, int dy, float ps, ImVec2& lo, ImVec2& hi) {
  const float x0 = static_cast<float>(pic.x0 + dx), y0 = static_cast<float>(pic.y0 + dy);
  lo = ImVec2(x0 / ps, y0 / ps);
  hi = ImVec2((x0 + static_cast<float>(pic.w)) / ps, (y0 + static_cast<float>(pic.h)) / ps);
}

void draw_quad(ImDrawList* dl, ImVec2 lo, ImVec2 hi) {
  dl->PrimReserve(6, 4);
  // The renderer's rows run from the bottom of the texture up.
  dl->PrimRectUV(lo, hi, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), IM_COL32_WHITE);
}

bool paint_picture(ImDrawList* dl, const OutlinedText& t) {
  const float ps = picture_scale(dl);
  if (ps == 0.0f) return false;
  const int frame = ImGui::GetFrameCount();
  Found f = find_picture(dl, t, ps, frame);
  if (!f.picture) return false;
  if (!f.picture->texture.texture) {
    // A text seen for the first time is painted directly: it may change
    // again in the next frame.
    if (!f.seen_before || !ensure_made(f, t, ps, frame)) return false;
  }
  const PictureTexture& pic = f.picture->texture;
  ImVec2 lo, hi;
  picture_corners(pic, f.dx, f.dy, ps, lo, hi);
  begin_picture_draw(dl, pic);
  draw_quad(dl, lo, hi);
  end_picture_draw(dl);
  return true;
}

bool paint_scaled_picture(ImDrawList* dl, const OutlinedText& t, ImVec2 centre, float scale) {
  const float ps = picture_scale(dl);
  if (ps == 0.0f || !(scale > 0.0f)) return false;
  const int frame = ImGui::GetFrameCount();
  Found f = find_picture(dl, t, ps, frame);
  if (!f.picture) return false;
  if (!f.picture->texture.texture && (g_made_in_frame == frame || !ensure_made(f, t, ps, frame)))
    return false;
  const PictureTexture& pic = f.picture->texture;
  ImVec2 lo, hi;
  picture_corners(pic, f.dx, f.dy, ps, lo, hi);
  auto scaled = [&](ImVec2 p) {
    return ImVec2(centre.x + (p.x - centre.x) * scale, centre.y + (p.y - centre.y) * scale);
  };
  begin_picture_draw(dl, pic);
  smooth_picture_draw(dl, pic, true);
  draw_quad(dl, scaled(lo), scaled(hi));
  smooth_picture_draw(dl, pic, false);
  end_picture_draw(dl);
  return true;
}

void prepare_picture(ImDrawList* dl, const OutlinedText& t) {
  const float ps = picture_scale(dl);
  if (ps == 0.0f) return;
  const int frame = ImGui::GetFrameCount();
  Found f = find_picture(dl, t, ps, frame);
  if (f.picture && !f.picture->texture.texture && g_made_in_frame != frame)
    ensure_made(f, t, ps, frame);
}

}  // namespace

bool start_outlined_text_pictures(RendererServices& services) {
  if (!start_picture_framebuffer()) return false;
  services.outlined_text_painter = paint_picture;
  services.outlined_text_scaler = paint_scaled_picture;
  services.outlined_text_preparer = prepare_picture;
  return true;
}

void stop_outlined_text_pictures() {
  g_made_in_frame = -1;
  for (Picture& p : g_pictures) drop_picture(p.texture);
  g_pictures.clear();
  stop_picture_framebuffer();
}

}  // namespace kv
