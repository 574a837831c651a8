/*
 * Keeps text sharp at fractional pixel scales. set_pixel_scale passes a new scale to the stage
 * glyph cache and then the UI fonts. snap_glyphs_to_pixels walks each draw command that samples
 * the font texture and moves every glyph quad it recognises so that its top-left corner lands on a
 * whole framebuffer pixel.
 */
#include "app/pixel_scale.h"

#include <cmath>

#include "stage/glyph_cache.h"
#include "ui/fonts.h"

namespace kv {

bool set_pixel_scale(float pixel_scale) {
  // The stage is told first. Only the font result decides whether the texture must be uploaded
  // again.
  set_stage_pixel_scale(pixel_scale);
  return set_ui_font_scale(pixel_scale);
}

namespace {

// A glyph as ImFont::RenderText writes it: four vertices of an upright
// rectangle (top-left, top-right, bottom-right, bottom-left) with the texture
// rectangle in the same order, indexed as two triangles.
bool is_glyph_quad(const ImDrawIdx* idx, const ImDrawVert* v, ImVec2 white_uv) {
  const ImDrawIdx a = idx[0];
  // The six indices must read a, a+1, a+2, a, a+2, a+3: the two triangles of one quad.
  if (idx[1] != a + 1 || idx[2] != a + 2 || idx[3] != a || idx[4] != a + 2 || idx[5] != a + 3)
    return false;
  const ImDrawVert* q = v + a;
  if (q[0].pos.y != q[1].pos.y || q[1].pos.x != q[2].pos.x || q[2].pos.y != q[3].pos.y ||
      q[3].pos.x != q[0].pos.x)
    return false;
  if (q[0].uv.y != q[1].uv.y || q[1].uv.x != q[2].uv.x || q[2].uv.y != q[3].uv.y ||
      q[3].uv.x != q[0].uv.x)
    return false;
  // A filled rectangle samples the white texel at every corner.
  return !(q[0].uv.x == white_uv.x && q[0].uv.y == white_uv.y && q[2].uv.x == white_uv.x &&
           q[2].uv.y == white_uv.y);
}

}  // namespace

void snap_glyphs_to_pixels(ImDrawData& draw_data, ImTextureID font_texture) {
  const ImVec2 scale = draw_data.FramebufferScale;
  if (scale.x == 1.0f && scale.y == 1.0f) return;
  // This also rejects zero, negative and NaN scales, which the divisions below would turn into
  // infinities.
  if (!(scale.x > 0.0f) || !(scale.y > 0.0f)) return;
  const ImVec2 white_uv =
      ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts->TexUvWhitePixel : ImVec2(-1.0f, -1.0f);
  const ImVec2 origin = draw_data.DisplayPos;
  for (int l = 0; l < draw_data.CmdListsCount; ++l) {
    ImDrawList* list = draw_data.CmdLists[l];
    ImDrawVert* vtx = list->VtxBuffer.Data;
    const ImDrawIdx* idx = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.TextureId != font_texture) continue;
      ImDrawVert* base = vtx + cmd.VtxOffset;
      const ImDrawIdx* i = idx + cmd.IdxOffset;
      const ImDrawIdx* end = i + cmd.ElemCount;
      while (i + 6 <= end) {
        if (!is_glyph_quad(i, base, white_uv)) {
          // Not a glyph: advance by one triangle, so a quad that starts at the next triangle is
          // still found.
          i += 3;
          continue;
        }
        ImDrawVert* q = base + i[0];
        const float px = (q[0].pos.x - origin.x) * scale.x;
        const float py = (q[0].pos.y - origin.y) * scale.y;
        // At scale 1.5, a corner 11 points from the origin is at 16.5 pixels, which rounds to 17.
        // dx is then 0.5/1.5, or 0.333 points, and all four corners shift by it.
        const float dx = (std::round(px) - px) / scale.x;
        const float dy = (std::round(py) - py) / scale.y;
        for (int k = 0; k < 4; ++k) {
          q[k].pos.x += dx;
          q[k].pos.y += dy;
        }
        i += 6;
      }
    }
  }
}

}  // namespace kv
