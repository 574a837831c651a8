// Sections: pixel rectangles; describing a frame; comparing; cutting the
// commands to the changed pixels.
#include "main/frame_damage.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "stage/paint.h"

namespace kv {

namespace {

// ---- pixel rectangles ----
// The parts of `r` outside `cut`: up to four rectangles, the bands above and
// below `cut` full width, those beside it only as tall as `cut`.
void subtract(const PixelBox& r, const PixelBox& cut, std::vector<PixelBox>& out) {
  const PixelBox in = intersect(r, cut);
  if (in.empty()) {
    out.push_back(r);
    return;
  }
  if (r.y0 < in.y0) out.push_back({r.x0, r.y0, r.x1, in.y0});
  if (in.y1 < r.y1) out.push_back({r.x0, in.y1, r.x1, r.y1});
  if (r.x0 < in.x0) out.push_back({r.x0, in.y0, in.x0, in.y1});
  if (in.x1 < r.x1) out.push_back({in.x1, in.y0, r.x1, in.y1});
}

// ---- describing a frame ----
constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v * 0xBF58476D1CE4E5B9ull;
  h = std::rotl(h, 31) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}
template <class T>
std::uint64_t mix_bits(std::uint64_t h, const T& value) {
  static_assert(sizeof(T) <= 8);
  std::uint64_t v = 0;
  std::memcpy(&v, &value, sizeof value);
  return mix(h, v);
}
std::uint64_t mix_pointer(std::uint64_t h, const void* p) {
  return mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
}
std::uint64_t mix_callback(std::uint64_t h, ImDrawCallback callback) {
  std::uintptr_t v = 0;
  static_assert(sizeof callback == sizeof v);
  std::memcpy(&v, &callback, sizeof v);
  return mix(h, v);
}

struct Grid {
  ImVec2 offset, scale;
  int width = 0, height = 0;
  PixelBox all() const { return {0, 0, width, height}; }
};

// Every pixel whose centre a shape within these points can cover, and a
// pixel more for the renderer's rounding; empty for points that are not
// numbers.
PixelBox pixels_reached(float min_x, float min_y, float max_x, float max_y, const Grid& g) {
  auto pixel = [](float v, float offset, float scale) {
    return static_cast<double>((v - offset) * scale);
  };
  const double x0 = std::floor(pixel(min_x, g.offset.x, g.scale.x)) - 1.0;
  const double y0 = std::floor(pixel(min_y, g.offset.y, g.scale.y)) - 1.0;
  const double x1 = std::ceil(pixel(max_x, g.offset.x, g.scale.x)) + 1.0;
  const double y1 = std::ceil(pixel(max_y, g.offset.y, g.scale.y)) + 1.0;
  if (!(x0 <= x1) || !(y0 <= y1)) return {};
  const double far = 1.0 + g.width + g.height;
  auto to_int = [&](double v) { return static_cast<int>(std::clamp(v, -1.0, far)); };
  return {to_int(x0), to_int(y0), to_int(x1), to_int(y1)};
}

// The scissor box ImGui's OpenGL renderer sets for `clip`, as it computes it
// (whole pixels cut toward zero); empty where it skips the command.
PixelBox scissor_of(const ImVec4& clip, const Grid& g) {
  const float min_x = (clip.x - g.offset.x) * g.scale.x, min_y = (clip.y - g.offset.y) * g.scale.y;
  const float max_x = (clip.z - g.offset.x) * g.scale.x, max_y = (clip.w - g.offset.y) * g.scale.y;
  if (!(max_x > min_x) || !(max_y > min_y)) return {};
  const int x = static_cast<int>(min_x);
  const int gl_y = static_cast<int>(static_cast<float>(g.height) - max_y);
  const int w = static_cast<int>(max_x - min_x), h = static_cast<int>(max_y - min_y);
  const int bottom = g.height - gl_y;
  return {x, bottom - h, x + w, bottom};
}

// A clip rectangle for which the renderer sets exactly the scissor box `r`
// (inside the framebuffer): the edges sit a fraction of a pixel off the
// whole pixels, so that its cuts toward zero land on them.
ImVec4 clip_for(const PixelBox& r, const Grid& g) {
  const float min_x = static_cast<float>(r.x0) + 0.25f, max_x = static_cast<float>(r.x1) + 0.5f;
  const float min_y = static_cast<float>(r.y0) - 0.5f, max_y = static_cast<float>(r.y1) - 0.25f;
  return ImVec4(min_x / g.scale.x + g.offset.x, min_y / g.scale.y + g.offset.y,
                max_x / g.scale.x + g.offset.x, max_y / g.scale.y + g.offset.y);
}

Grid grid_of(const ImDrawData& d) {
  Grid g;
  g.offset = d.DisplayPos;
  g.scale = d.FramebufferScale;
  g.width = static_cast<int>(d.DisplaySize.x * d.FramebufferScale.x);
  g.height = static_cast<int>(d.DisplaySize.y * d.FramebufferScale.y);
  return g;
}

// The key and the pixel box of one draw command, whose render state so far
// is `state`.
std::uint64_t describe_command(const ImDrawList& list, const ImDrawCmd& cmd, std::uint64_t state,
                               const Grid& g, PixelBox& box) {
  std::uint64_t h = mix_pointer(state, cmd.TextureId);
  const PixelBox scissor = scissor_of(cmd.ClipRect, g);
  h = mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(scissor.x0)) << 32) |
                 static_cast<std::uint32_t>(scissor.y0));
  h = mix(h, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(scissor.x1)) << 32) |
                 static_cast<std::uint32_t>(scissor.y1));
  h = mix(h, cmd.ElemCount);
  box = {};
  if (cmd.ElemCount == 0 || scissor.empty()) return h;
  // The vertices the indices reach, hashed once each, and the indices
  // counted from the first of them: the same shape later in the buffer has
  // the same key.
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  unsigned lo = std::numeric_limits<unsigned>::max(), hi = 0;
  for (unsigned i = 0; i < cmd.ElemCount; ++i) {
    const unsigned v = cmd.VtxOffset + idx[i];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (hi >= static_cast<unsigned>(list.VtxBuffer.Size)) return mix(h, ~0ull);  // malformed
  for (unsigned i = 0; i + 3 < cmd.ElemCount; i += 4) {
    const auto a = static_cast<std::uint64_t>(cmd.VtxOffset + idx[i] - lo);
    const auto b = static_cast<std::uint64_t>(cmd.VtxOffset + idx[i + 1] - lo);
    const auto c = static_cast<std::uint64_t>(cmd.VtxOffset + idx[i + 2] - lo);
    const auto e = static_cast<std::uint64_t>(cmd.VtxOffset + idx[i + 3] - lo);
    h = mix(h, a | b << 16 | c << 32 | e << 48);
  }
  for (unsigned i = cmd.ElemCount & ~3u; i < cmd.ElemCount; ++i)
    h = mix(h, cmd.VtxOffset + idx[i] - lo);
  float min_x = std::numeric_limits<float>::max(), min_y = min_x;
  float max_x = std::numeric_limits<float>::lowest(), max_y = max_x;
  for (unsigned v = lo; v <= hi; ++v) {
    const ImDrawVert& vert = list.VtxBuffer.Data[v];
    h = mix_bits(h, vert.pos);
    h = mix_bits(h, vert.uv);
    h = mix(h, vert.col);
    min_x = std::min(min_x, vert.pos.x), max_x = std::max(max_x, vert.pos.x);
    min_y = std::min(min_y, vert.pos.y), max_y = std::max(max_y, vert.pos.y);
  }
  box = intersect(pixels_reached(min_x, min_y, max_x, max_y, g), intersect(scissor, g.all()));
  return h;
}

}  // namespace

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  PixelBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
             std::min(a.y1, b.y1)};
  return r.empty() ? PixelBox{} : r;
}

std::vector<PixelBox> outside(const PixelBox& r, const std::vector<PixelBox>& cuts) {
  std::vector<PixelBox> pieces, next;
  if (!r.empty()) pieces.push_back(r);
  for (const PixelBox& cut : cuts) {
    next.clear();
    for (const PixelBox& p : pieces) subtract(p, cut, next);
    pieces.swap(next);
  }
  return pieces;
}

PixelBox bounding(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void PixelRegion::add(const PixelBox& r) {
  const std::vector<PixelBox> pieces = outside(r, rects_);
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
  if (rects_.size() > kMostRects) {
    PixelBox all;
    for (const PixelBox& p : rects_) all = bounding(all, p);
    rects_.assign(1, all);
  }
}

long long PixelRegion::area() const {
  long long a = 0;
  for (const PixelBox& p : rects_) a += p.area();
  return a;
}

void FrameDamage::describe(const ImDrawData& d, std::size_t texture_state, Frame& out) const {
  const Grid g = grid_of(d);
  out.items.clear();
  out.list_ends.clear();
  std::uint64_t key = mix_bits(kSeed, d.DisplayPos);
  key = mix_bits(key, d.DisplaySize);
  key = mix_bits(key, d.FramebufferScale);
  key = mix(key, texture_state);
  out.key = mix(key, static_cast<std::uint64_t>(d.CmdListsCount));
  // The callbacks set render state (blending, samplers) that lasts into the
  // commands after them, across lists too.
  std::uint64_t state = kSeed;
  for (int n = 0; n < d.CmdListsCount; ++n) {
    const ImDrawList& list = *d.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      Item item;
      if (cmd.UserCallback) {
        state = mix_pointer(mix_callback(state, cmd.UserCallback), cmd.UserCallbackData);
        item.key = state;
      } else {
        item.key = describe_command(list, cmd, state, g, item.box);
      }
      out.items.push_back(item);
    }
    out.list_ends.push_back(out.items.size());
  }
}

// ---- comparing ----
FrameDamage::Change FrameDamage::compare(const ImDrawData& d, std::size_t texture_state) {
  describe(d, texture_state, current_);
  Change change;
  if (!last_valid_ || current_.key != last_.key) {
    change.full = true;
  } else {
    PixelRegion region;
    std::size_t old_begin = 0, new_begin = 0;
    for (std::size_t n = 0; n < current_.list_ends.size(); ++n) {
      const std::size_t old_end = last_.list_ends[n], new_end = current_.list_ends[n];
      if (old_end - old_begin == new_end - new_begin) {
        for (std::size_t i = 0; i < new_end - new_begin; ++i) {
          const Item& was = last_.items[old_begin + i];
          const Item& now = current_.items[new_begin + i];
          if (was.key == now.key) continue;
          region.add(was.box);
          region.add(now.box);
        }
      } else {
        // Commands came or went: all of the list's, before and now.
        for (std::size_t i = old_begin; i < old_end; ++i) region.add(last_.items[i].box);
        for (std::size_t i = new_begin; i < new_end; ++i) region.add(current_.items[i].box);
      }
      old_begin = old_end;
      new_begin = new_end;
    }
    change.rects = region.rects();
    // Every piece is a draw of each command that meets it, and a draw costs
    // a software renderer as much as some thousands of pixels: pieces that
    // fill most of their bounding box, or too many of them, become the box.
    PixelBox box;
    for (const PixelBox& r : change.rects) box = bounding(box, r);
    if (!change.rects.empty() &&
        (change.rects.size() > kMostPieces || region.area() * 100 >= box.area() * kFillPercent))
      change.rects.assign(1, box);
    if (change.rects.size() == 1 && change.rects[0] == grid_of(d).all()) change.full = true;
  }
  std::swap(last_, current_);
  last_valid_ = true;
  return change;
}

// ---- cutting the commands to the changed pixels ----
void FrameDamage::limit_to(ImDrawData& d, const std::vector<PixelBox>& rects) const {
  const Grid g = grid_of(d);
  std::size_t item = 0;
  ImVector<ImDrawCmd> out;
  std::vector<PixelBox> met, reach;
  for (int n = 0; n < d.CmdListsCount; ++n) {
    ImDrawList& list = *d.CmdLists[n];
    out.resize(0);
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
      const ImDrawCmd cmd = list.CmdBuffer[c];
      // The boxes are the last compared frame's, which is `d`.
      const PixelBox box = item < last_.items.size() ? last_.items[item].box : g.all();
      ++item;
      if (cmd.UserCallback) {
        out.push_back(cmd);
        continue;
      }
      met.clear();
      for (const PixelBox& r : rects)
        if (const PixelBox piece = intersect(box, r); !piece.empty()) met.push_back(piece);
      if (met.empty()) continue;
      // A command wholly inside one piece is drawn as it is: its own scissor
      // and shapes keep it there.
      if (met.size() == 1 && met[0] == box) {
        out.push_back(cmd);
        continue;
      }
      // A software renderer sets up every triangle it is given, scissored
      // away or not: each piece draws only the triangles that reach it, in
      // their order, from indices added after the list's own.
      reach.clear();
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const ImDrawIdx* tri = list.IdxBuffer.Data + cmd.IdxOffset + t;
        const ImVec2& a = list.VtxBuffer.Data[cmd.VtxOffset + tri[0]].pos;
        const ImVec2& b = list.VtxBuffer.Data[cmd.VtxOffset + tri[1]].pos;
        const ImVec2& e = list.VtxBuffer.Data[cmd.VtxOffset + tri[2]].pos;
        reach.push_back(pixels_reached(std::min({a.x, b.x, e.x}), std::min({a.y, b.y, e.y}),
                                       std::max({a.x, b.x, e.x}), std::max({a.y, b.y, e.y}), g));
      }
      for (const PixelBox& piece : met) {
        const int first = list.IdxBuffer.Size;
        // A pixel wider, in the vertices' units.
        const ImVec4 wider((static_cast<float>(piece.x0) - 1.0f) / g.scale.x + g.offset.x,
                           (static_cast<float>(piece.y0) - 1.0f) / g.scale.y + g.offset.y,
                           (static_cast<float>(piece.x1) + 1.0f) / g.scale.x + g.offset.x,
                           (static_cast<float>(piece.y1) + 1.0f) / g.scale.y + g.offset.y);
        for (std::size_t k = 0; k < reach.size(); ++k) {
          const PixelBox& r = reach[k];
          if (r.x1 <= piece.x0 || piece.x1 <= r.x0 || r.y1 <= piece.y0 || piece.y1 <= r.y0)
            continue;
          const ImDrawIdx* tri = list.IdxBuffer.Data + cmd.IdxOffset + 3 * k;
          const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
          if (!triangle_meets_rect(v[tri[0]].pos, v[tri[1]].pos, v[tri[2]].pos, wider)) continue;
          const ImDrawIdx i0 = tri[0], i1 = tri[1], i2 = tri[2];
          list.IdxBuffer.push_back(i0);
          list.IdxBuffer.push_back(i1);
          list.IdxBuffer.push_back(i2);
        }
        if (list.IdxBuffer.Size == first) continue;
        ImDrawCmd cut = cmd;
        cut.ClipRect = clip_for(piece, g);
        cut.IdxOffset = static_cast<unsigned>(first);
        cut.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size - first);
        out.push_back(cut);
      }
    }
    list.CmdBuffer.swap(out);
  }
  d.TotalIdxCount = 0;
  for (int n = 0; n < d.CmdListsCount; ++n) d.TotalIdxCount += d.CmdLists[n]->IdxBuffer.Size;
}

}  // namespace kv
