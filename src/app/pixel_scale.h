// High-DPI screens: ImGui lays out in GUI points and draws into a framebuffer
// of pixels (pixels = points × DPI / 96, ImGui's DisplayFramebufferScale).
// The fonts and the stage glyphs are rasterised at the pixel size; these two
// helpers keep them so from frame to frame.
#pragma once

#include <imgui.h>

namespace kv {

// The window's pixels per point changed (or is first known): rebakes the UI
// fonts and tells the stage glyph cache. True when the font texture must be
// uploaded again.
bool set_pixel_scale(float pixel_scale);

// ImGui places text on whole points, which at 1.5 pixels per point puts every
// other glyph between two pixels, where the texture filter blurs it. Moves
// each glyph quad of the font texture onto whole pixels (by less than half a
// pixel), keeping its size. Nothing changes at one pixel per point.
void snap_glyphs_to_pixels(ImDrawData& draw_data, ImTextureID font_texture);

}  // namespace kv
