// Panels kept as finished pictures (picture.h): a panel's window and its
// child windows rendered once into a texture while their draw lists stay the
// same, then drawn as one quad. The panel's ground is opaque, so the picture
// holds exactly the pixels the lists would paint there.
//
// Sections: what the panels tell; drawing from pictures.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "stage/picture.h"

namespace kv {

namespace {

// ---- what the panels tell ----
struct Noted {
  ImDrawList* list = nullptr;
  ImVec2 min, max;
};
std::vector<Noted> g_noted;  // the GUI thread's alone, like all below
int g_noted_frame = -1;

struct Kept {
  std::string name;                     // the panel window's
  std::vector<unsigned char> contents;  // of the lists in the last frame
  PictureTexture picture;
  bool failed = false;
  int last_frame = 0;
};
std::vector<Kept> g_kept;

std::vector<ImVec4> g_grounds;
int g_grounds_frame = -1;

// Everything that decides the pixels of `lists` inside the rectangle.
void read_contents(std::vector<unsigned char>& out, ImDrawList* const* lists, int count, int x0,
                   int y0, int w, int h, float ps, std::size_t glyph_state) {
  out.clear();
  auto put = [&](const auto& value) { append_bytes(out, &value, sizeof value); };
  put(x0), put(y0), put(w), put(h), put(ps), put(glyph_state), put(count);
  for (int n = 0; n < count; ++n) append_draw_list_bytes(out, *lists[n]);
}

// The child windows of `name` are named under it ("parent/child").
bool is_child_of(const char* owner, std::string_view name) {
  if (!owner) return false;
  const std::string_view o(owner);
  return o.size() > name.size() && o.substr(0, name.size()) == name && o[name.size()] == '/';
}

// ---- drawing from pictures ----
void draw_picture_instead(ImDrawList* const* lists, int count, const PictureTexture& pic,
                          float ps) {
  for (int n = 1; n < count; ++n) lists[n]->_ResetForNewFrame();
  ImDrawList& dl = *lists[0];
  dl._ResetForNewFrame();
  const ImVec2 lo(static_cast<float>(pic.x0) / ps, static_cast<float>(pic.y0) / ps);
  const ImVec2 hi(static_cast<float>(pic.x0 + pic.w) / ps, static_cast<float>(pic.y0 + pic.h) / ps);
  dl.PushClipRect(lo, hi);
  begin_picture_draw(&dl, pic);
  dl.PrimReserve(6, 4);
  // The renderer's rows run from the bottom of the texture up.
  dl.PrimRectUV(lo, hi, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), IM_COL32_WHITE);
  end_picture_draw(&dl);
  dl.PopClipRect();
}

}  // namespace

void append_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  if (size == 0) return;
  // resize + memcpy rather than insert: GCC 12 at -O3 warns falsely about
  // insert's memmove of a few bytes.
  const std::size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}

void append_draw_list_bytes(std::vector<unsigned char>& out, const ImDrawList& list) {
  auto put = [&](const auto& value) { append_bytes(out, &value, sizeof value); };
  put(list.CmdBuffer.Size), put(list.VtxBuffer.Size), put(list.IdxBuffer.Size);
  // Field by field: the command has padding, whose bytes are anything.
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    put(cmd.ClipRect.x), put(cmd.ClipRect.y), put(cmd.ClipRect.z), put(cmd.ClipRect.w);
    put(cmd.TextureId), put(cmd.VtxOffset), put(cmd.IdxOffset), put(cmd.ElemCount);
    put(cmd.UserCallback), put(cmd.UserCallbackData);
  }
  static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32), "no padding");
  append_bytes(out, list.VtxBuffer.Data,
               sizeof(ImDrawVert) * static_cast<std::size_t>(list.VtxBuffer.Size));
  append_bytes(out, list.IdxBuffer.Data,
               sizeof(ImDrawIdx) * static_cast<std::size_t>(list.IdxBuffer.Size));
}

void note_opaque_ground(ImVec2 min, ImVec2 max) {
  if (!ImGui::GetCurrentContext()) return;
  const int frame = ImGui::GetFrameCount();
  if (frame != g_grounds_frame) g_grounds.clear();
  g_grounds_frame = frame;
  g_grounds.emplace_back(min.x, min.y, max.x, max.y);
}

std::vector<ImVec4> take_opaque_grounds() {
  std::vector<ImVec4> out;
  if (ImGui::GetCurrentContext() && g_grounds_frame == ImGui::GetFrameCount()) out.swap(g_grounds);
  g_grounds.clear();
  return out;
}

void note_opaque_window(ImDrawList* list, ImVec2 min, ImVec2 max) {
  if (!list || !ImGui::GetCurrentContext()) return;
  note_opaque_ground(min, max);
  const int frame = ImGui::GetFrameCount();
  if (frame != g_noted_frame) g_noted.clear();
  g_noted_frame = frame;
  g_noted.push_back(Noted{list, min, max});
}

void draw_windows_from_pictures(ImDrawData& d, std::size_t glyph_state) {
  const int frame = ImGui::GetFrameCount();
  const std::vector<Noted> noted = frame == g_noted_frame ? g_noted : std::vector<Noted>{};
  g_noted.clear();
  const float ps = d.FramebufferScale.x;
  if (!picture_framebuffer_ready() || !(ps > 0.0f) || ps != d.FramebufferScale.y) return;
  static std::vector<unsigned char> contents;
  for (const Noted& w : noted) {
    int first = 0;
    while (first < d.CmdListsCount && d.CmdLists[first] != w.list) ++first;
    if (first == d.CmdListsCount || !w.list->_OwnerName) continue;
    const std::string_view name(w.list->_OwnerName);
    int count = 1;
    while (first + count < d.CmdListsCount &&
           is_child_of(d.CmdLists[first + count]->_OwnerName, name))
      ++count;
    ImDrawList* const* lists = d.CmdLists + first;
    // Whole pixels: where the ground leaves a pixel of the edge uncovered,
    // the picture leaves it clear too.
    const int x0 = static_cast<int>(std::floor(w.min.x * ps));
    const int y0 = static_cast<int>(std::floor(w.min.y * ps));
    const int w_px = static_cast<int>(std::ceil(w.max.x * ps)) - x0;
    const int h_px = static_cast<int>(std::ceil(w.max.y * ps)) - y0;
    read_contents(contents, lists, count, x0, y0, w_px, h_px, ps, glyph_state);
    Kept* kept = nullptr;
    for (Kept& k : g_kept)
      if (k.name == name) kept = &k;
    if (!kept) {
      g_kept.push_back(Kept{std::string(name), {}, {}, false, frame});
      kept = &g_kept.back();
    }
    kept->last_frame = frame;
    if (kept->contents != contents) {
      // Changed: painted directly; a picture is made once the lists stay
      // the same for a frame (a hovered button may change again at once).
      kept->contents.swap(contents);
      kept->failed = false;
      drop_picture(kept->picture);
      continue;
    }
    if (!kept->picture.texture) {
      if (kept->failed) continue;
      kept->picture = render_picture_lists(lists, count, x0, y0, w_px, h_px, ps, false);
      if (!kept->picture.texture) {
        kept->failed = true;
        continue;
      }
    }
    draw_picture_instead(lists, count, kept->picture, ps);
  }
  // Panels no longer shown (another layout) give their pictures back.
  std::erase_if(g_kept, [&](Kept& k) {
    if (k.last_frame >= frame - 1) return false;
    drop_picture(k.picture);
    return true;
  });
  d.TotalVtxCount = d.TotalIdxCount = 0;
  for (int n = 0; n < d.CmdListsCount; ++n) {
    d.TotalVtxCount += d.CmdLists[n]->VtxBuffer.Size;
    d.TotalIdxCount += d.CmdLists[n]->IdxBuffer.Size;
  }
}

void drop_window_pictures() {
  for (Kept& k : g_kept) drop_picture(k.picture);
  g_kept.clear();
  g_noted.clear();
}

}  // namespace kv
