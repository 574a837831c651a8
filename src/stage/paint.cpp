// Shared stage drawing routines. Sections: colours; meshes; text; balls and
// arcs.
#include "stage/paint.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <optional>

#include "model/text_util.h"
#include "stage/palette.h"
#include "stage/renderer_services.h"

namespace kv {

namespace {

std::uint8_t clamp_channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

// ---- colours ----
ImU32 straight_colour(Rgba c) {
  if (c.a == 0) return 0;
  auto un = [&](std::uint8_t v) {
    unsigned s = (static_cast<unsigned>(v) * 255u + c.a / 2u) / c.a;
    return std::min(s, 255u);
  };
  return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

Rgba premultiply(Rgba opaque, float alpha) {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  return Rgba{clamp_channel(opaque.r * alpha + 0.5f), clamp_channel(opaque.g * alpha + 0.5f),
              clamp_channel(opaque.b * alpha + 0.5f), clamp_channel(opaque.a * alpha + 0.5f)};
}

// ---- flat fills ----
FlatFill::FlatFill(ImDrawList* dl) {
  const RendererServices& services = renderer_services();
  if (!dl || !services.flat_fill_texture) return;
  dl_ = dl;
  dl_->PushTextureID(services.flat_fill_texture);
  if (services.flat_begin && services.flat_end) {
    dl_->AddCallback(services.flat_begin, nullptr);
    program_ = true;
  }
}

FlatFill::~FlatFill() {
  if (!dl_) return;
  if (program_) dl_->AddCallback(renderer_services().flat_end, nullptr);
  dl_->PopTextureID();
}

OpaqueFill::OpaqueFill(ImDrawList* dl) : flat_(dl) {
  const RendererServices& services = renderer_services();
  if (!dl || !services.blending_off || !services.blending_on) return;
  dl_ = dl;
  dl_->AddCallback(services.blending_off, nullptr);
}

OpaqueFill::~OpaqueFill() {
  if (dl_) dl_->AddCallback(renderer_services().blending_on, nullptr);
}

namespace {
void skipped_callback(const ImDrawList*, const ImDrawCmd*) {}

// Whether the glyph quads (four vertices each, as PrimRectUV writes them)
// from vertex `first` on are upright, on whole pixels and one texel a pixel.
bool texel_for_pixel(const ImDrawList* dl, int first) {
  const int page = glyph_cache_stats().page_size;
  const float ps = ImGui::GetIO().DisplayFramebufferScale.x;
  if (page <= 0 || ps != ImGui::GetIO().DisplayFramebufferScale.y ||
      (dl->VtxBuffer.Size - first) % 4 != 0)
    return false;
  auto whole = [](float v) { return v == std::floor(v); };
  for (int i = first; i + 3 < dl->VtxBuffer.Size; i += 4) {
    const ImDrawVert* v = &dl->VtxBuffer[i];
    if (v[0].pos.y != v[1].pos.y || v[1].pos.x != v[2].pos.x || v[2].pos.y != v[3].pos.y ||
        v[3].pos.x != v[0].pos.x)
      return false;
    const float x0 = v[0].pos.x * ps, y0 = v[0].pos.y * ps;
    const float x1 = v[2].pos.x * ps, y1 = v[2].pos.y * ps;
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return false;
    if (x1 - x0 != (v[2].uv.x - v[0].uv.x) * static_cast<float>(page) ||
        y1 - y0 != (v[2].uv.y - v[0].uv.y) * static_cast<float>(page))
      return false;
  }
  return true;
}
}  // namespace

UnfilteredText::UnfilteredText(ImDrawList* dl) {
  const RendererServices& services = renderer_services();
  if (!dl || !services.unfiltered_bind || !services.unfiltered_unbind) return;
  dl_ = dl;
  dl_->AddCallback(services.unfiltered_bind, nullptr);
  callback_cmd_ = dl_->CmdBuffer.Size - 2;  // a fresh command follows the callback
  first_vertex_ = dl_->VtxBuffer.Size;
}

UnfilteredText::~UnfilteredText() {
  if (!dl_) return;
  if (texel_for_pixel(dl_, first_vertex_))
    dl_->AddCallback(renderer_services().unfiltered_unbind, nullptr);
  else
    dl_->CmdBuffer[callback_cmd_].UserCallback = skipped_callback;
}

// ---- meshes ----
namespace {

std::uint32_t mesh_base(const Mesh& mesh) {
  return static_cast<std::uint32_t>(mesh.vertices.size());
}

void add_triangle(Mesh& mesh, std::uint32_t base, std::uint32_t a, std::uint32_t b,
                  std::uint32_t c) {
  mesh.indices.push_back(base + a);
  mesh.indices.push_back(base + b);
  mesh.indices.push_back(base + c);
}

}  // namespace

void mesh_add_quad(Mesh& mesh, ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, Rgba colour) {
  const std::uint32_t base = mesh_base(mesh);
  const ImU32 col = straight_colour(colour);
  for (ImVec2 p : {p0, p1, p2, p3}) mesh.vertices.push_back({p, col});
  add_triangle(mesh, base, 0, 1, 2);
  add_triangle(mesh, base, 0, 2, 3);
}

void mesh_add_disc(Mesh& mesh, ImVec2 centre, float rx, float ry, Rgba colour) {
  constexpr int kSegments = 16;
  const std::uint32_t base = mesh_base(mesh);
  const ImU32 col = straight_colour(colour);
  mesh.vertices.push_back({centre, col});
  for (int i = 0; i < kSegments; ++i) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
    mesh.vertices.push_back(
        {ImVec2(centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)), col});
  }
  for (std::uint32_t i = 1; i < kSegments; ++i) add_triangle(mesh, base, 0, i, i + 1);
  add_triangle(mesh, base, 0, kSegments, 1);
}

void mesh_add_trapezoid(Mesh& mesh, float c, float w, float t, float b, float m, Rgba top_colour,
                        Rgba bottom_colour) {
  const std::uint32_t base = mesh_base(mesh);
  const ImU32 top = straight_colour(top_colour);
  const ImU32 bottom = straight_colour(bottom_colour);
  mesh.vertices.push_back({ImVec2(c - 0.74f * w - m, t - m), top});
  mesh.vertices.push_back({ImVec2(c + 0.74f * w + m, t - m), top});
  mesh.vertices.push_back({ImVec2(c + 1.02f * w + m, b + m), bottom});
  mesh.vertices.push_back({ImVec2(c - 1.02f * w - m, b + m), bottom});
  add_triangle(mesh, base, 0, 1, 2);
  add_triangle(mesh, base, 0, 2, 3);
}

void add_mesh(ImDrawList* dl, const Mesh& mesh) {
  if (!dl || mesh.vertices.empty() || mesh.indices.empty()) return;
  const int idx_count = static_cast<int>(mesh.indices.size());
  const int vtx_count = static_cast<int>(mesh.vertices.size());
  dl->PrimReserve(idx_count, vtx_count);
  const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (std::uint32_t i : mesh.indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  for (const MeshVertex& v : mesh.vertices) dl->PrimWriteVtx(v.pos, uv, v.colour);
}

void fill_path_band(ImDrawList* dl, ImU32 colour, float band) {
  const int n = dl->_Path.Size;
  if ((colour & IM_COL32_A_MASK) == 0 || n < 3) {
    dl->PathClear();
    return;
  }
  if (!(band > 0.0f) || !(dl->Flags & ImDrawListFlags_AntiAliasedFill)) {
    dl->PathFillConvex(colour);
    return;
  }
  // The soft edge worked out the way AddConvexPolyFilled does it, so the
  // outer edge is the filled shape's exactly.
  const ImVec2* points = dl->_Path.Data;
  std::vector<ImVec2> normals(static_cast<std::size_t>(n));
  for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
    float dx = points[i1].x - points[i0].x, dy = points[i1].y - points[i0].y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > 0.0f) {
      const float inv = ImRsqrt(d2);
      dx *= inv;
      dy *= inv;
    }
    normals[static_cast<std::size_t>(i0)] = ImVec2(dy, -dx);
  }
  const float aa = dl->_FringeScale;
  const ImU32 clear = colour & ~IM_COL32_A_MASK;
  const ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // Per point: inside edge of the soft band, outside edge, inner edge of the
  // painted band (moved in along the mitred normal, so straight sides move in
  // by `band` and round corners keep their centres).
  dl->PrimReserve(n * 12, n * 3);
  const unsigned base = dl->_VtxCurrentIdx;
  for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
    const ImVec2 n0 = normals[static_cast<std::size_t>(i0)];
    const ImVec2 n1 = normals[static_cast<std::size_t>(i1)];
    float dm_x = (n0.x + n1.x) * 0.5f, dm_y = (n0.y + n1.y) * 0.5f;
    const float d2 = dm_x * dm_x + dm_y * dm_y;
    if (d2 > 0.000001f) {
      const float inv2 = std::min(1.0f / d2, 100.0f);
      dm_x *= inv2;
      dm_y *= inv2;
    }
    const ImVec2 p = points[i1];
    dl->PrimWriteVtx(ImVec2(p.x - dm_x * aa * 0.5f, p.y - dm_y * aa * 0.5f), uv, colour);
    dl->PrimWriteVtx(ImVec2(p.x + dm_x * aa * 0.5f, p.y + dm_y * aa * 0.5f), uv, clear);
    dl->PrimWriteVtx(ImVec2(p.x - dm_x * band, p.y - dm_y * band), uv, colour);
  }
  auto inner = [&](int i) { return static_cast<ImDrawIdx>(base + 3 * i); };
  auto outer = [&](int i) { return static_cast<ImDrawIdx>(base + 3 * i + 1); };
  auto edge = [&](int i) { return static_cast<ImDrawIdx>(base + 3 * i + 2); };
  for (int i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
    // The solid band, then the soft edge with the filled shape's own diagonal.
    for (ImDrawIdx idx : {inner(i0), inner(i1), edge(i1), inner(i0), edge(i1), edge(i0)})
      dl->PrimWriteIdx(idx);
    for (ImDrawIdx idx : {inner(i1), inner(i0), outer(i0), outer(i0), outer(i1), inner(i1)})
      dl->PrimWriteIdx(idx);
  }
  dl->PathClear();
}

void paint_ring(ImDrawList* dl, ImVec2 centre, float radius, float hole, ImU32 colour) {
  if ((colour & IM_COL32_A_MASK) == 0 || radius <= 0.0f) return;
  if (hole <= 0.0f) {
    dl->AddCircleFilled(centre, radius, colour);
    return;
  }
  // The outline AddCircleFilled takes.
  dl->PathArcToFast(centre, radius, 0, 12);
  dl->_Path.Size--;
  fill_path_band(dl, colour, radius - hole);
}

void paint_rounded_frame(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, ImU32 colour,
                         float band) {
  // Where AddRectFilled would not round (or the band would turn the corners
  // inside out), the whole rectangle as AddRectFilled paints it.
  if (rounding < 0.5f || !(band < rounding) ||
      !(band < 0.5f * std::min(max.x - min.x, max.y - min.y))) {
    dl->AddRectFilled(min, max, colour, rounding);
    return;
  }
  dl->PathRect(min, max, rounding);
  fill_path_band(dl, colour, band);
}

void paint_opaque_rounded_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding,
                               ImU32 colour) {
  // The rounding ImGui draws: at most half a side less one point.
  const float drawn =
      std::min({rounding, 0.5f * (max.x - min.x) - 1.0f, 0.5f * (max.y - min.y) - 1.0f});
  // The middle's corners lie well inside the solid part of the rounded
  // corners (0.3 of the rounding in, and 2 pixels); the frame reaches 2 more
  // under it.
  const float middle_in = std::ceil(0.3f * drawn + 2.0f);
  if (!(middle_in + 2.0f < drawn)) {
    dl->AddRectFilled(min, max, colour, rounding);
    return;
  }
  paint_rounded_frame(dl, min, max, rounding, colour, middle_in + 2.0f);
  const OpaqueFill opaque(dl);
  dl->AddRectFilled(ImVec2(min.x + middle_in, min.y + middle_in),
                    ImVec2(max.x - middle_in, max.y - middle_in), colour);
}

bool triangle_meets_rect(ImVec2 a, ImVec2 b, ImVec2 c, const ImVec4& r) {
  if ((a.x < r.x && b.x < r.x && c.x < r.x) || (a.x > r.z && b.x > r.z && c.x > r.z) ||
      (a.y < r.y && b.y < r.y && c.y < r.y) || (a.y > r.w && b.y > r.w && c.y > r.w))
    return false;
  const ImVec2 p[3] = {a, b, c};
  const ImVec2 corners[4] = {{r.x, r.y}, {r.z, r.y}, {r.x, r.w}, {r.z, r.w}};
  for (int i = 0; i < 3; ++i) {
    const ImVec2 u = p[i], v = p[(i + 1) % 3], w = p[(i + 2) % 3];
    const float nx = v.y - u.y, ny = u.x - v.x;
    auto side = [&](ImVec2 q) { return nx * (q.x - u.x) + ny * (q.y - u.y); };
    const float inside = side(w);
    bool beyond = true;
    for (const ImVec2& q : corners)
      if (!(inside > 0.0f ? side(q) < 0.0f : inside < 0.0f ? side(q) > 0.0f : false))
        beyond = false;
    if (beyond) return false;
  }
  return true;
}

void leave_out_of_commands(ImDrawList* dl, int first_cmd, ImVec4 hole) {
  if (!dl || first_cmd < 0 || first_cmd >= dl->CmdBuffer.Size) return;
  dl->AddDrawCmd();
  const int last = dl->CmdBuffer.Size - 1;  // the fresh command stays last
  const ImVec2 scale =
      ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale : ImVec2(1.0f, 1.0f);
  // The renderer scales clip rectangles to framebuffer pixels and cuts them
  // to whole pixels: the hole's edges must come out as the same whole pixels
  // in every piece.
  const ImVec4 px(std::ceil(hole.x * scale.x), std::ceil(hole.y * scale.y),
                  std::floor(hole.z * scale.x), std::floor(hole.w * scale.y));
  if (!(px.x < px.z && px.y < px.w)) return;
  hole = ImVec4(px.x / scale.x, px.y / scale.y, px.z / scale.x, px.w / scale.y);
  if (hole.x * scale.x != px.x || hole.y * scale.y != px.y || hole.z * scale.x != px.z ||
      hole.w * scale.y != px.w)
    return;
  auto on_pixels = [&](const ImVec4& c) {
    auto whole = [](float v) { return v == std::floor(v); };
    return whole(c.x * scale.x) && whole(c.y * scale.y) && whole(c.z * scale.x) &&
           whole(c.w * scale.y);
  };
  // A pixel, in the clip rectangles' units.
  const float margin = 1.0f / std::min(scale.x, scale.y);
  ImVector<ImDrawCmd> out;
  out.reserve(dl->CmdBuffer.Size + 3 * (last - first_cmd));
  for (int i = 0; i < first_cmd; ++i) out.push_back(dl->CmdBuffer[i]);
  for (int i = first_cmd; i < last; ++i) {
    const ImDrawCmd& cmd = dl->CmdBuffer[i];
    const ImVec4& c = cmd.ClipRect;
    const bool overlaps = hole.x < c.z && c.x < hole.z && hole.y < c.w && c.y < hole.w;
    if (cmd.UserCallback || cmd.ElemCount == 0 || !overlaps || !on_pixels(c)) {
      out.push_back(cmd);
      continue;
    }
    // Where its shapes lie, a point wider (glyphs are still snapped to whole
    // pixels after this): a piece beside them would paint nothing, and the
    // renderer would still take every vertex and triangle through it.
    ImVec4 shapes(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (unsigned k = 0; k < cmd.ElemCount; ++k) {
      const ImVec2 p =
          dl->VtxBuffer[static_cast<int>(cmd.VtxOffset +
                                         dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)])]
              .pos;
      shapes = ImVec4(std::min(shapes.x, p.x), std::min(shapes.y, p.y), std::max(shapes.z, p.x),
                      std::max(shapes.w, p.y));
    }
    shapes = ImVec4(shapes.x - 1.0f, shapes.y - 1.0f, shapes.z + 1.0f, shapes.w + 1.0f);
    if (!(hole.x < shapes.z && shapes.x < hole.z && hole.y < shapes.w && shapes.y < hole.w)) {
      out.push_back(cmd);
      continue;
    }
    auto piece = [&](float x0, float y0, float x1, float y1) {
      x0 = std::max(x0, c.x), y0 = std::max(y0, c.y), x1 = std::min(x1, c.z),
      y1 = std::min(y1, c.w);
      if (!(x0 < x1 && y0 < y1)) return;
      if (!(x0 < shapes.z && shapes.x < x1 && y0 < shapes.w && shapes.y < y1)) return;
      // Only the triangles that reach the piece, a pixel wider: a software
      // renderer sets up every triangle it is given, scissored away or not.
      const ImVec4 reach(x0 - margin, y0 - margin, x1 + margin, y1 + margin);
      const int first = dl->IdxBuffer.Size;
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const ImDrawIdx i0 = dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t)];
        const ImDrawIdx i1 = dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t + 1)];
        const ImDrawIdx i2 = dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + t + 2)];
        const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset;
        if (!triangle_meets_rect(v[i0].pos, v[i1].pos, v[i2].pos, reach)) continue;
        dl->IdxBuffer.push_back(i0);
        dl->IdxBuffer.push_back(i1);
        dl->IdxBuffer.push_back(i2);
      }
      if (dl->IdxBuffer.Size == first) return;
      ImDrawCmd part = cmd;
      part.ClipRect = ImVec4(x0, y0, x1, y1);
      part.IdxOffset = static_cast<unsigned>(first);
      part.ElemCount = static_cast<unsigned>(dl->IdxBuffer.Size - first);
      out.push_back(part);
    };
    // Beside a hole wider than tall the pieces left and right of it run the
    // whole height, and those above and below only its width; beside a taller
    // one the other way round. Each command cut is set up again in every
    // piece it meets, and the pieces' edges cut a software renderer's tiles:
    // around the wheel's cross the lanterns at the stage's sides, the title
    // above and the buttons below then stay whole, each in one piece.
    if (hole.z - hole.x >= hole.w - hole.y) {
      piece(c.x, c.y, hole.x, c.w);        // left
      piece(hole.z, c.y, c.z, c.w);        // right
      piece(hole.x, c.y, hole.z, hole.y);  // above
      piece(hole.x, hole.w, hole.z, c.w);  // below
    } else {
      piece(c.x, c.y, c.z, hole.y);        // above
      piece(c.x, hole.y, hole.x, hole.w);  // left
      piece(hole.z, hole.y, c.z, hole.w);  // right
      piece(c.x, hole.w, c.z, c.w);        // below
    }
  }
  // ImGui may hand the primitives added next to the command before the
  // fresh one, when it is drawn the same way, by counting on its indices to
  // end the buffer: a command kept whole is moved there behind the pieces.
  if (!out.empty() && !out.back().UserCallback &&
      out.back().IdxOffset + out.back().ElemCount != static_cast<unsigned>(dl->IdxBuffer.Size)) {
    ImDrawCmd& before = out.back();
    const int first = dl->IdxBuffer.Size;
    for (unsigned k = 0; k < before.ElemCount; ++k) {
      const ImDrawIdx i = dl->IdxBuffer[static_cast<int>(before.IdxOffset + k)];
      dl->IdxBuffer.push_back(i);
    }
    before.IdxOffset = static_cast<unsigned>(first);
  }
  // The fresh command takes the primitives added from now on.
  for (int i = last; i < dl->CmdBuffer.Size; ++i) out.push_back(dl->CmdBuffer[i]);
  out.back().IdxOffset = static_cast<unsigned>(dl->IdxBuffer.Size);
  dl->_IdxWritePtr = dl->IdxBuffer.Data + dl->IdxBuffer.Size;
  dl->CmdBuffer.swap(out);
}

// ---- text ----
float quantise_text_size(float v) {
  float q = v > 40.0f ? std::round(v / 4.0f) * 4.0f : std::round(v);
  if (!(q >= kMinStageTextSize)) q = kMinStageTextSize;  // NaN too
  return std::min(q, kMaxStageTextSize);
}

StageFont fit_text_size(std::string_view text, float size, float max_width) {
  const float s = fit_text_size_with(size, max_width, [&](float q) {
    return stage_text_size(text, StageFont{q, true}).x;
  });
  return StageFont{s, true};
}

void paint_text(ImDrawList* dl, ImVec2 pos, StageFont font, Rgba colour, std::string_view text) {
  if (text.empty()) return;
  draw_stage_text(dl, pos, font, straight_colour(colour), text);
}

void paint_text_centred(ImDrawList* dl, ImVec2 centre, StageFont font, Rgba colour,
                        std::string_view text) {
  if (text.empty()) return;
  const ImVec2 size = stage_text_size(text, font);
  paint_text(dl, ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), font, colour, text);
}

OutlinedText outlined_text_at(float x, float y, bool centre_x, std::string_view text,
                              StageFont font, Rgba text_colour, Rgba outline_colour,
                              float outline) {
  const ImVec2 size = text.empty() ? ImVec2(0.0f, 0.0f) : stage_text_size(text, font);
  y -= size.y * 0.5f;
  if (centre_x) x -= size.x * 0.5f;
  return OutlinedText{ImVec2(x, y), text, font, text_colour, outline_colour, outline};
}

bool draw_outlined_text_scaled(ImDrawList* dl, const OutlinedText& t, ImVec2 centre, float scale) {
  if (t.text.empty()) return true;
  const OutlinedTextScaler scaler = renderer_services().outlined_text_scaler;
  return scaler && scaler(dl, t, centre, scale);
}

void prepare_outlined_text(ImDrawList* dl, const OutlinedText& t) {
  const OutlinedTextPreparer preparer = renderer_services().outlined_text_preparer;
  if (!t.text.empty() && preparer) preparer(dl, t);
}

void paint_outline_copies(ImDrawList* dl, const OutlinedText& t) {
  const ImU32 ring = straight_colour(t.outline_colour);
  const UnfilteredText unfiltered(dl);
  for (int k = 0; k < 12; ++k) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / 12.0f;
    draw_stage_text(dl,
                    ImVec2(t.pos.x + t.outline * std::cos(a), t.pos.y + t.outline * std::sin(a)),
                    t.font, ring, t.text);
  }
  draw_stage_text(dl, t.pos, t.font, straight_colour(t.text_colour), t.text);
}

void paint_outlined_text(ImDrawList* dl, float x, float y, bool centre_x, std::string_view text,
                         StageFont font, Rgba text_colour, Rgba outline_colour, float outline) {
  if (text.empty()) return;
  const OutlinedText t =
      outlined_text_at(x, y, centre_x, text, font, text_colour, outline_colour, outline);
  const OutlinedTextPainter painter = renderer_services().outlined_text_painter;
  if (painter && painter(dl, t)) return;
  paint_outline_copies(dl, t);
}

void paint_stage_button(ImDrawList* dl, ImVec2 min, ImVec2 max, std::string_view label,
                        bool hovered, double time) {
  const float w = max.x - min.x;
  const float h = max.y - min.y;
  const float r = std::clamp(std::round(h / 2.0f), 0.0f, 255.0f);
  std::optional<FlatFill> flat(std::in_place, dl);
  // The shadow (4 points down) and the body as frames reaching well under
  // the next layer, whose solid part covers the rest; the face opaque.
  // Software renderers pay for every pixel of every layer.
  paint_rounded_frame(dl, ImVec2(min.x, min.y + 4.0f), ImVec2(max.x, max.y + 4.0f), r,
                      straight_colour(kButtonShadow), 4.0f + 3.0f);
  paint_rounded_frame(dl, min, max, r, straight_colour(kDarkGold), 1.5f * 2.5f + 3.0f);
  ImU32 face;
  if (hovered) {
    face = straight_colour(kPaleGold);
  } else {
    const double m = 0.5 + 0.5 * std::sin(2.6 * time);
    auto ch = [](double v) {
      return static_cast<int>(std::clamp(std::trunc(v + 0.5), 0.0, 255.0));
    };
    auto pulse = [&](std::uint8_t low, std::uint8_t high) { return ch(low + (high - low) * m); };
    face = straight_colour(pulse(kGold.r, kButtonFaceBright.r), pulse(kGold.g, kButtonFaceBright.g),
                           pulse(kGold.b, kButtonFaceBright.b));
  }
  paint_opaque_rounded_rect(dl, ImVec2(min.x + 2.5f, min.y + 2.5f),
                            ImVec2(max.x - 2.5f, max.y - 2.5f), r, face);
  flat.reset();
  const UnfilteredText unfiltered(dl);
  const StageFont font = fit_text_size(label, 0.54f * h, 0.88f * w);
  paint_text_centred(dl, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), font, kButtonLabel,
                     label);
}

// ---- balls and arcs ----
std::string ball_label(std::string_view name) {
  // Six characters decide every case; a long name is not counted through.
  const std::size_t n = char_count(truncate_chars(name, 6));
  if (n <= 3) return std::string(name);
  auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (n <= 5 && std::all_of(name.begin(), name.end(), is_ascii)) return std::string(name);
  return truncate_chars(name, 3);
}

void paint_ball(ImDrawList* dl, ImVec2 centre, float radius, Rgba colour, std::string_view label) {
  const float r = radius;
  const Rgba rim{clamp_channel(0.65f * colour.r + 0.5f), clamp_channel(0.65f * colour.g + 0.5f),
                 clamp_channel(0.65f * colour.b + 0.5f),
                 clamp_channel(0.65f * colour.a + 89.25f + 0.5f)};
  std::optional<FlatFill> flat(std::in_place, dl);
  dl->AddCircleFilled(centre, r, straight_colour(rim));
  dl->AddCircleFilled(ImVec2(centre.x - 0.05f * r, centre.y - 0.06f * r), 0.92f * r,
                      straight_colour(colour));
  dl->AddCircleFilled(centre, 0.66f * r, straight_colour(kCream));
  dl->AddCircleFilled(ImVec2(centre.x - 0.42f * r, centre.y - 0.5f * r), 0.16f * r,
                      straight_colour(kBallShine));
  flat.reset();
  if (label.empty()) return;
  const StageFont font = fit_text_size(label, 0.72f * r, 1.14f * r);
  paint_text_centred(dl, centre, font, kBallLabel, label);
}

std::vector<ImVec2> arc_points(ImVec2 centre, float radius, float from, float to, int k0, int k1) {
  std::vector<ImVec2> out;
  if (k1 < k0) return out;
  out.reserve(static_cast<std::size_t>(static_cast<long long>(k1) - k0 + 1));
  for (long long k = k0; k <= k1; ++k) {
    const float t = from + (to - from) * static_cast<float>(k) / 20.0f;
    out.emplace_back(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t));
  }
  return out;
}

}  // namespace kv
