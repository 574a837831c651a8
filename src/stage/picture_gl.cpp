// Pictures (picture.h) through the framebuffer objects and the function
// loader of ImGui's OpenGL3 backend, as the glyph pages.
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <cstdint>

#include "stage/gl_names.h"
#include "stage/picture.h"
#include "stage/renderer_services.h"

namespace kv {

using namespace gl;

namespace {

using GenFramebuffers = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteFramebuffers = void(APIENTRY*)(GLsizei, const GLuint*);
using BindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
using FramebufferTexture2D = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint, GLint);
using CheckFramebufferStatus = GLenum(APIENTRY*)(GLenum);

// Renders draw lists into textures through one framebuffer object kept in g_fb, and draws those
// textures back into draw lists through callbacks. start_picture_framebuffer looks up the
// framebuffer entry points through ImGui's OpenGL3 loader and makes the object; until it succeeds,
// render_picture_lists returns an empty picture. A picture is made by building an ImDrawData by
// hand over the lists and handing it to ImGui_ImplOpenGL3_RenderDrawData with a fresh texture
// attached. Drawing one is bracketed by begin_picture_draw and end_picture_draw, with
// smooth_picture_draw in between to change its filter.
constexpr GLint kLinear = 0x2601;

// All five entry points are looked up together; a name of 0 means not started, and max_size bounds
// each side of a picture.
struct Framebuffers {
  GenFramebuffers gen = nullptr;
  DeleteFramebuffers remove = nullptr;
  BindFramebuffer bind = nullptr;
  FramebufferTexture2D attach = nullptr;
  CheckFramebufferStatus status = nullptr;
  GLuint name = 0;
  int max_size = 0;
};

Framebuffers g_fb;  // the GUI thread's alone
// Incremented before each picture is returned, so the first picture made has generation 1.
std::uintptr_t g_generation = 0;

// Colour and alpha both take the source as is, because the texels already hold premultiplied
// colour; ImGui's usual blend would multiply by the source alpha a second time.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The callback's data: the texture's name, and the filter in the lowest bit.
void set_filter(const ImDrawList*, const ImDrawCmd* cmd) {
  // For texture 7 drawn smooth the data is 15: 15 >> 1 gives 7 and 15 & 1 gives 1, so the filter
  // is linear. The previous binding is restored so ImGui's own state stays as it was.
  const auto data = reinterpret_cast<std::uintptr_t>(cmd->UserCallbackData);
  const GLint filter = (data & 1u) ? kLinear : kNearest;
  GLint previous_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(data >> 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
}

}  // namespace

// Returns true at once when already started. A missing entry point or a failed generation returns
// false with g_fb unchanged, so the framebuffer is not marked ready.
bool start_picture_framebuffer() {
  if (g_fb.name) return true;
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
  // A size of 0 or less from the query falls back to 1024.
  fb.max_size = max_size > 0 ? max_size : 1024;
  g_fb = fb;
  return true;
}

bool picture_framebuffer_ready() { return g_fb.name != 0; }

void stop_picture_framebuffer() {
  // Deletes only the framebuffer object and clears the entry points; picture textures stay until
  // drop_picture.
  if (g_fb.name) g_fb.remove(1, &g_fb.name);
  g_fb = Framebuffers{};
}

void begin_picture_list(ImDrawList& list, const ImVec4& clip) {
  // Clears the list's commands, buffers and stacks; the font atlas texture goes first so text and
  // the white texel sample it as in window lists.
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
}

PictureTexture render_picture(ImDrawList& list, int x0, int y0, int w, int h, float ps,
                              bool smooth) {
  ImDrawList* lists[] = {&list};
  return render_picture_lists(lists, 1, x0, y0, w, h, ps, smooth);
}

PictureTexture render_picture_lists(ImDrawList* const* lists, int count, int x0, int y0, int w,
                                    int h, float ps, bool smooth) {
  int vertices = 0, indices = 0;
  for (int i = 0; i < count; ++i) {
    vertices += lists[i]->VtxBuffer.Size;
    indices += lists[i]->IdxBuffer.Size;
  }
  // Any of these gives texture 0. The !(ps > 0) form also turns away a scale that is not a number.
  if (!g_fb.name || vertices == 0 || w <= 0 || h <= 0 || w > g_fb.max_size || h > g_fb.max_size ||
      !(ps > 0.0f))
    return {};
  ImDrawData d;
  d.Valid = true;
  d.CmdLists = const_cast<ImDrawList**>(lists);
  d.CmdListsCount = count;
  d.TotalVtxCount = vertices;
  d.TotalIdxCount = indices;
  // Positions are in points: x0 = 300 at ps = 1.5 gives 200 points, which maps back to pixel 300.
  d.DisplayPos = ImVec2(static_cast<float>(x0) / ps, static_cast<float>(y0) / ps);
  d.DisplaySize = ImVec2(static_cast<float>(w) / ps, static_cast<float>(h) / ps);
  d.FramebufferScale = ImVec2(ps, ps);
  // The renderer must see exactly w x h pixels from the same grid as the
  // screen's, or the picture would not be the painted pixels.
  if (static_cast<int>(d.DisplaySize.x * ps) != w || static_cast<int>(d.DisplaySize.y * ps) != h ||
      d.DisplayPos.x * ps != static_cast<float>(x0) ||
      d.DisplayPos.y * ps != static_cast<float>(y0))
    return {};

  // Saved so the screen's texture and framebuffer bindings come back afterwards.
  GLint previous_texture = 0, previous_fb = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  glGetIntegerv(kFramebufferBinding, &previous_fb);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return {};
  const GLint filter = smooth ? kLinear : kNearest;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, kTextureWrapS, kClampToEdge);
  glTexParameteri(GL_TEXTURE_2D, kTextureWrapT, kClampToEdge);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Storage only, with undefined contents; the clear below fills it.
  glTexImage2D(GL_TEXTURE_2D, 0, kRgba8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
  g_fb.bind(kFramebuffer, g_fb.name);
  g_fb.attach(kFramebuffer, kColourAttachment0, GL_TEXTURE_2D, texture, 0);
  // When incomplete, the previous framebuffer is bound again and the texture is deleted.
  const bool complete = g_fb.status(kFramebuffer) == kFramebufferComplete;
  if (complete) {
    // Transparent black, then the list blended as ImGui blends it: the
    // texels hold the premultiplied colour of the whole stack.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // A scissor left enabled would limit the clear to the old scissor rectangle; it is turned back
    // on after.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the window's clear sets its own colour each frame
    if (scissor) glEnable(GL_SCISSOR_TEST);
    ImGui_ImplOpenGL3_RenderDrawData(&d);
    // Detached so the framebuffer no longer writes into a texture that will be sampled later.
    g_fb.attach(kFramebuffer, kColourAttachment0, GL_TEXTURE_2D, 0, 0);
  }
  g_fb.bind(kFramebuffer, static_cast<GLuint>(previous_fb));
  if (!complete) {
    glDeleteTextures(1, &texture);
    return {};
  }
  return PictureTexture{texture, x0, y0, w, h, ++g_generation};
}

void drop_picture(PictureTexture& picture) {
  // Resets to the default picture, so dropping it a second time does nothing.
  if (picture.texture) glDeleteTextures(1, &picture.texture);
  picture = PictureTexture{};
}

void begin_picture_draw(ImDrawList* dl, const PictureTexture& picture) {
  // The generation tells a new picture from an old one in the same place.
  dl->AddCallback(premultiplied_blend, reinterpret_cast<void*>(picture.generation));
  dl->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(picture.texture)));
  // The renderer's optional program for pictures, when renderer_services provides one.
  if (const ImDrawCallback program = renderer_services().picture_begin)
    dl->AddCallback(program, nullptr);
}

void end_picture_draw(ImDrawList* dl) {
  dl->PopTextureID();
  // Makes the backend set its own blend and program again for the commands that follow.
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void smooth_picture_draw(ImDrawList* dl, const PictureTexture& picture, bool smooth) {
  // Packs the name above the filter bit, as set_filter reads it back.
  const std::uintptr_t data = (std::uintptr_t{picture.texture} << 1) | (smooth ? 1u : 0u);
  dl->AddCallback(set_filter, reinterpret_cast<void*>(data));
}

}  // namespace kv
