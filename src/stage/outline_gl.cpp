// Outlined text kept as finished pictures (paint.h): the 12 copies and the
// text are rendered once into a texture by ImGui's own OpenGL3 renderer, so
// they blend exactly as on screen, and the texture is drawn as one quad with
// premultiplied alpha for as long as the same text stays in the same place.
// A software renderer then shades each pixel of a big name once a frame
// instead of 13 times. Through the function loader of ImGui's OpenGL3
// backend, as the glyph pages.
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stage/gl_names.h"
#include "stage/paint.h"

namespace kv {

using namespace gl;

namespace {

using GenFramebuffers = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteFramebuffers = void(APIENTRY*)(GLsizei, const GLuint*);
using BindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
using FramebufferTexture2D = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint, GLint);
using CheckFramebufferStatus = GLenum(APIENTRY*)(GLenum);

struct Framebuffers {
  GenFramebuffers gen = nullptr;
  DeleteFramebuffers remove = nullptr;
  BindFramebuffer bind = nullptr;
  FramebufferTexture2D attach = nullptr;
  CheckFramebufferStatus status = nullptr;
  GLuint name = 0;
  int max_size = 0;
};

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
  GLuint texture = 0;  // 0: seen once, not made yet
  ImVec2 min, max;     // where the quad goes
  ImVec2 origin;       // the whole pixel the text started on when it was made
  bool whole = false;  // nothing of it was clipped away
  int last_frame = 0;
  std::uintptr_t generation = 0;
};

// A text that moves or changes every frame (a card popping in) would be
// rendered twice a frame: a picture is made only for a text drawn the same
// in the frame before. A few at a time: the stage shows a title and a name.
constexpr std::size_t kMaxPictures = 8;

Framebuffers g_fb;                // the GUI thread's alone
std::vector<Picture> g_pictures;  // likewise
std::uintptr_t g_generation = 0;

void drop(Picture& p) {
  if (p.texture) glDeleteTextures(1, &p.texture);
  p.texture = 0;
}

void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Renders the copies of `t`, clipped to `clip`, into a new texture; false
// where it cannot (nothing to show, too big, a scale the renderer would not
// map texel for pixel).
bool make_picture(Picture& p, const OutlinedText& t, const ImVec4& clip, float ps) {
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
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
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  if (!(x1 > x0 && y1 > y0) || w > g_fb.max_size || h > g_fb.max_size) return false;

  ImDrawData d;
  ImDrawList* lists[] = {&list};
  d.Valid = true;
  d.CmdLists = lists;
  d.CmdListsCount = 1;
  d.TotalVtxCount = list.VtxBuffer.Size;
  d.TotalIdxCount = list.IdxBuffer.Size;
  d.DisplayPos = ImVec2(x0 / ps, y0 / ps);
  d.DisplaySize = ImVec2(static_cast<float>(w) / ps, static_cast<float>(h) / ps);
  d.FramebufferScale = ImVec2(ps, ps);
  // The renderer must see exactly w x h pixels from the same grid as the
  // screen's, or the picture would not be the copies' pixels.
  if (static_cast<int>(d.DisplaySize.x * ps) != w || static_cast<int>(d.DisplaySize.y * ps) != h ||
      d.DisplayPos.x * ps != x0 || d.DisplayPos.y * ps != y0)
    return false;

  GLint previous_texture = 0, previous_fb = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  glGetIntegerv(kFramebufferBinding, &previous_fb);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return false;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kNearest);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kNearest);
  glTexParameteri(GL_TEXTURE_2D, kTextureWrapS, kClampToEdge);
  glTexParameteri(GL_TEXTURE_2D, kTextureWrapT, kClampToEdge);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, kRgba8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
  g_fb.bind(kFramebuffer, g_fb.name);
  g_fb.attach(kFramebuffer, kColourAttachment0, GL_TEXTURE_2D, texture, 0);
  const bool complete = g_fb.status(kFramebuffer) == kFramebufferComplete;
  if (complete) {
    // Transparent black, then the copies blended as ImGui blends them: the
    // texels hold the premultiplied colour of the whole stack.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the window's clear sets its own colour each frame
    if (scissor) glEnable(GL_SCISSOR_TEST);
    ImGui_ImplOpenGL3_RenderDrawData(&d);
    g_fb.attach(kFramebuffer, kColourAttachment0, GL_TEXTURE_2D, 0, 0);
  }
  g_fb.bind(kFramebuffer, static_cast<GLuint>(previous_fb));
  if (!complete) {
    glDeleteTextures(1, &texture);
    return false;
  }
  p.texture = texture;
  p.min = ImVec2(x0 / ps, y0 / ps);
  p.max = ImVec2(x1 / ps, y1 / ps);
  p.generation = ++g_generation;
  return true;
}

bool paint_picture(ImDrawList* dl, const OutlinedText& t) {
  if (!dl || !ImGui::GetCurrentContext()) return false;
  const int frame = ImGui::GetFrameCount();
  const float ps = ImGui::GetIO().DisplayFramebufferScale.x;
  if (!(ps > 0.0f) || ps != ImGui::GetIO().DisplayFramebufferScale.y) return false;
  const ImVec2 origin(std::floor(t.pos.x * ps), std::floor(t.pos.y * ps));
  Key key;
  key.text = t.text;
  key.x = t.pos.x * ps - origin.x, key.y = t.pos.y * ps - origin.y;
  key.size = t.font.size, key.outline = t.outline;
  key.scale = ps, key.bold = t.font.bold;
  key.text_colour = t.text_colour, key.outline_colour = t.outline_colour;
  const ImVec2 clip_min = dl->GetClipRectMin(), clip_max = dl->GetClipRectMax();
  key.clip = ImVec4(clip_min.x, clip_min.y, clip_max.x, clip_max.y);
  key.fonts = stage_font_generation();
  // Pictures not drawn in this frame or the one before go.
  std::erase_if(g_pictures, [&](Picture& p) {
    if (p.last_frame >= frame - 1) return false;
    drop(p);
    return true;
  });
  // A picture made with the text a whole number of pixels away is the same
  // picture moved, where all of it was and still is inside the clip (a
  // winner's name bobbing on the card).
  ImVec2 shift;
  auto fits = [&](const Picture& p) {
    if (!p.texture) return true;  // made from this text when made
    shift = ImVec2((origin.x - p.origin.x) / ps, (origin.y - p.origin.y) / ps);
    if (shift.x == 0.0f && shift.y == 0.0f) return true;
    return p.whole && p.min.x + shift.x >= key.clip.x && p.min.y + shift.y >= key.clip.y &&
           p.max.x + shift.x <= key.clip.z && p.max.y + shift.y <= key.clip.w;
  };
  Picture* found = nullptr;
  for (Picture& p : g_pictures)
    if (!found && p.key == key && fits(p)) found = &p;
  if (!found) {
    if (g_pictures.size() >= kMaxPictures) return false;
    g_pictures.push_back(Picture{std::move(key), 0, {}, {}, origin, false, frame, 0});
    return false;
  }
  const bool seen_before = found->last_frame < frame;
  found->last_frame = frame;
  if (!found->texture) {
    if (!seen_before || !make_picture(*found, t, found->key.clip, ps)) return false;
    found->origin = origin;
    shift = ImVec2(0.0f, 0.0f);
  }
  // The generation tells a new picture from an old one in the same place.
  dl->AddCallback(premultiplied_blend, reinterpret_cast<void*>(found->generation));
  dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(found->texture)));
  dl->PrimReserve(6, 4);
  // The renderer's rows run from the bottom of the texture up.
  dl->PrimRectUV(ImVec2(found->min.x + shift.x, found->min.y + shift.y),
                 ImVec2(found->max.x + shift.x, found->max.y + shift.y), ImVec2(0.0f, 1.0f),
                 ImVec2(1.0f, 0.0f), IM_COL32_WHITE);
  dl->PopTextureID();
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  return true;
}

}  // namespace

bool start_outlined_text_pictures() {
  Framebuffers fb;
  fb.gen = reinterpret_cast<GenFramebuffers>(imgl3wGetProcAddress("glGenFramebuffers"));
  fb.remove = reinterpret_cast<DeleteFramebuffers>(imgl3wGetProcAddress("glDeleteFramebuffers"));
  fb.bind = reinterpret_cast<BindFramebuffer>(imgl3wGetProcAddress("glBindFramebuffer"));
  fb.attach =
      reinterpret_cast<FramebufferTexture2D>(imgl3wGetProcAddress("glFramebufferTexture2D"));
  fb.status =
      reinterpret_cast<CheckFramebufferStatus>(imgl3wGetProcAddress("glCheckFramebufferStatus"));
  if (!fb.gen || !fb.remove || !fb.bind || !fb.attach || !fb.status) return false;
  fb.gen(1, &fb.name);
  if (fb.name == 0) return false;
  GLint max_size = 0;
  glGetIntegerv(kMaxTextureSize, &max_size);
  fb.max_size = max_size > 0 ? max_size : 1024;
  g_fb = fb;
  set_outlined_text_painter(paint_picture);
  return true;
}

void stop_outlined_text_pictures() {
  set_outlined_text_painter(nullptr);
  for (Picture& p : g_pictures) drop(p);
  g_pictures.clear();
  if (g_fb.name) g_fb.remove(1, &g_fb.name);
  g_fb = Framebuffers{};
}

}  // namespace kv
