// Small drawing routines shared by the stage and the panels: meshes, the gold
// stage button, outlined text, fitting a text size, cutting a text, a lottery
// ball and arc points. They hold no state of their own: where the renderer
// lends them a texture, draw callbacks or pictures, they find them in
// renderer_services.h, and without them they paint directly.
//
// Colours: every `Rgba` handed to these routines is premultiplied (a colour
// written without an alpha is opaque, where it makes no difference). ImGui
// blends straight alpha, so every colour passes through straight_colour once,
// at the point where it reaches ImGui.
//
// Sections: colours; meshes; text; balls and arcs.
#pragma once

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kv_theme/theme.h"
#include "platform/utf8.h"  // char_count and truncate_chars, used with every painter
#include "stage/glyph_cache.h"

namespace kv {

// ---- colours ----
// The straight-alpha ImGui colour of a premultiplied colour: each channel
// becomes rgb * 255 / a (rounded, at most 255); alpha 0 is transparent black.
ImU32 straight_colour(Rgba premultiplied);
inline ImU32 straight_colour(int r, int g, int b, int a = 255) {
  auto c8 = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return straight_colour(Rgba{c8(r), c8(g), c8(b), c8(a)});
}
// An opaque colour scaled to alpha a/255 in premultiplied form: what the stage
// means by "colour X at alpha a".
Rgba premultiply(Rgba opaque, float alpha);
// The transparent end of a gradient: the neighbour's colour at alpha 0. ImGui
// blends straight alpha, so an end of transparent black would darken the whole
// blend on its way out.
inline ImU32 transparent_of(ImU32 straight) { return straight & ~IM_COL32_A_MASK; }

// ---- flat fills ----
// Fills in one colour per vertex (meshes, discs, rectangles: everything that
// samples ImGui's white texel) are painted inside a FlatFill on a 1 x 1 white
// texture sampled without filtering, once the renderer has made one: the same
// colours, but a software renderer shades such a pixel for a fraction of a
// filtered sample of the font atlas. Lines of a whole number of points stay
// outside (their soft edges come from the atlas's line texture; lines of
// other widths have them in their vertex colours), and so does text. Without
// the texture (and in tests) the fills sample the atlas's texel.
class FlatFill {
 public:
  explicit FlatFill(ImDrawList* dl);
  ~FlatFill();
  FlatFill(const FlatFill&) = delete;
  FlatFill& operator=(const FlatFill&) = delete;

 private:
  ImDrawList* dl_ = nullptr;
  bool program_ = false;  // drawn by the renderer's program for fills
};

// An opaque flat fill (every vertex at alpha 255) is painted inside an
// OpaqueFill: the renderer writes its pixels instead of blending them over
// what lies under, the same pixels for a third less work on a software
// renderer. Without the renderer's hooks (and in tests) the fill blends as
// any other.
class OpaqueFill {
 public:
  explicit OpaqueFill(ImDrawList* dl);
  ~OpaqueFill();
  OpaqueFill(const OpaqueFill&) = delete;
  OpaqueFill& operator=(const OpaqueFill&) = delete;

 private:
  FlatFill flat_;
  ImDrawList* dl_ = nullptr;
};

// Text drawn texel for pixel (upright, on whole pixels, at its raster size:
// the usual case) samples its glyph page without filtering inside an
// UnfilteredText, where the renderer has a sampler for it: the same pixels for
// less work. Text found drawn otherwise keeps the filter. Nothing may move
// the text's vertices after the scope ends.
class UnfilteredText {
 public:
  explicit UnfilteredText(ImDrawList* dl);
  ~UnfilteredText();
  UnfilteredText(const UnfilteredText&) = delete;
  UnfilteredText& operator=(const UnfilteredText&) = delete;

 private:
  ImDrawList* dl_ = nullptr;
  int callback_cmd_ = -1, first_vertex_ = 0;
};

// ---- meshes ----
// A mesh under construction: positions and colours (straight, ready for
// ImGui) and 32-bit indices, three per triangle. Every vertex samples ImGui's
// white texel when the mesh is added to a draw list.
struct MeshVertex {
  ImVec2 pos;
  ImU32 colour = 0;
};
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  void clear() {
    vertices.clear();
    indices.clear();
  }
};

// p0, p1, p2, p3 and the triangles (0, 1, 2), (0, 2, 3).
void mesh_add_quad(Mesh& mesh, ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, Rgba colour);
// A closed fan of 16 segments around (cx, cy) with radii rx, ry: 17 vertices,
// 48 indices.
void mesh_add_disc(Mesh& mesh, ImVec2 centre, float rx, float ry, Rgba colour);
// The ball machine's stand: top edge c -/+ 0.74 w at t, bottom edge c -/+ 1.02 w
// at b, grown by m on every side, shaded from top to bottom colour.
void mesh_add_trapezoid(Mesh& mesh, float c, float w, float t, float b, float m, Rgba top_colour,
                        Rgba bottom_colour);
// Appends `mesh` to `dl` as one shape (nothing for an empty mesh).
void add_mesh(ImDrawList* dl, const Mesh& mesh);

// Filled shapes painted only within `band` of their edge, with the same
// points and the same soft edge as ImGui's own (AddConvexPolyFilled): where
// something opaque is painted over the inside later, the pixels are the same
// as the whole shape's, and the inside costs nothing. Software renderers pay
// for every pixel, so a stack of discs becomes a stack of thin rings.
// The current path of `dl` (a convex outline, as for PathFillConvex), taken
// and cleared; a band of 0 or less fills it whole.
void fill_path_band(ImDrawList* dl, ImU32 colour, float band);
// AddCircleFilled with the inside within `hole` of the centre left out (all
// of it painted when `hole` is 0 or less).
void paint_ring(ImDrawList* dl, ImVec2 centre, float radius, float hole, ImU32 colour);
// AddRectFilled (all corners rounded) painted within `band` of its edge; the
// whole rectangle when the band is as wide as the rounding or half of a side.
void paint_rounded_frame(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, ImU32 colour,
                         float band);
// AddRectFilled (all corners rounded) in an opaque colour, painted as a frame
// round a middle written without blending (OpaqueFill): the same pixels.
void paint_opaque_rounded_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding,
                               ImU32 colour);

// Whether the triangle a, b, c and the closed rectangle r (x0, y0, x1, y1)
// can share a point: false only when the rectangle lies wholly beyond one of
// the triangle's edges or its bounding box. Points that are not numbers
// count as meeting.
bool triangle_meets_rect(ImVec2 a, ImVec2 b, ImVec2 c, const ImVec4& r);

// Leaves the rectangle `hole` (screen coordinates, as clip rectangles are)
// out of the draw commands of `dl` from index `first_cmd` on: each becomes up
// to four commands clipped to the parts of its clip rectangle around the
// hole (the two beside the hole's shorter sides run the rectangle's whole
// length), sharing its vertices, each with only the triangles that reach it.
// For what lies under something opaque painted later in the same list, which
// a software renderer would otherwise shade for nothing. The hole is shrunk
// to whole pixels; a command whose clip rectangle does not lie on whole
// pixels is kept as it is (the scissor would round its pieces differently
// from the whole). Later primitives go into a command of their own.
void leave_out_of_commands(ImDrawList* dl, int first_cmd, ImVec4 hole);

// ---- text ----
// The gold pill button of the stage (shadow, body, pulsing face, label).
void paint_stage_button(ImDrawList* dl, ImVec2 min, ImVec2 max, std::string_view label,
                        bool hovered, double time);

// Text on one line, centred vertically on y, and horizontally on x when
// `centre_x` is set (else x is its left edge), ringed by 12 copies in the
// outline colour at distance `outline`. An empty text paints nothing.
void paint_outlined_text(ImDrawList* dl, float x, float y, bool centre_x, std::string_view text,
                         StageFont font, Rgba text_colour, Rgba outline_colour, float outline);

// One outlined text as paint_outlined_text lays it out: the top-left corner
// of the text itself, and what decides its pixels.
struct OutlinedText {
  ImVec2 pos;
  std::string_view text;
  StageFont font;
  Rgba text_colour, outline_colour;
  float outline = 0.0f;
};
// The 12 copies and the text, drawn into `dl`.
void paint_outline_copies(ImDrawList* dl, const OutlinedText& t);
// A big outlined name shades every pixel 13 times. Where the renderer can
// hold the finished picture in a texture, its painter (renderer_services.h)
// draws it as one quad instead; without it (and in tests) the copies are
// drawn. The painter must give the copies' pixels.
// A card popping in scales its texts every frame, and a text drawn at a new
// size each frame would be all 13 copies each frame. Its finished picture,
// made ahead while the card is still to come, is drawn scaled instead:
// draw_outlined_text_scaled draws `t` (laid out where the card stands still)
// scaled by `scale` about `centre`; false where it cannot (no OpenGL, no
// picture and one made in this frame already), and the caller then paints
// the text where it is now. prepare_outlined_text makes the picture of `t`
// without drawing it, one picture a frame at most, and keeps it while it is
// asked for frame after frame.
OutlinedText outlined_text_at(float x, float y, bool centre_x, std::string_view text,
                              StageFont font, Rgba text_colour, Rgba outline_colour, float outline);
bool draw_outlined_text_scaled(ImDrawList* dl, const OutlinedText& t, ImVec2 centre, float scale);
void prepare_outlined_text(ImDrawList* dl, const OutlinedText& t);

// Plain stage text: with its top-left corner at `pos`, or centred on `centre`.
void paint_text(ImDrawList* dl, ImVec2 pos, StageFont font, Rgba colour, std::string_view text);
void paint_text_centred(ImDrawList* dl, ImVec2 centre, StageFont font, Rgba colour,
                        std::string_view text);

// A text size rounded to whole points (to multiples of 4 above 40) and clamped
// to 6..220; halves round away from zero.
float quantise_text_size(float size);
// The bold stage font at most `size` points whose one-line width fits
// `max_width` (shrunk to 97 % of the width that would just fit).
StageFont fit_text_size(std::string_view text, float size, float max_width);
// The same with the width of a text at a given size supplied by the caller
// (the pure rule, for tests and for callers measuring another way).
template <class Measure>
float fit_text_size_with(float size, float max_width, Measure&& width_at);

// The most characters that the editors let a user type into a list name, a
// rank name and a prize text. Where the program shows one of these in a slot
// of its own it cuts it to the same length, so a typed name always shows
// whole and a longer one from a hand-edited file never crowds the slot.
inline constexpr std::size_t kListNameChars = 30;
inline constexpr std::size_t kRankNameChars = 20;
inline constexpr std::size_t kPrizeTextChars = 40;

// ---- balls and arcs ----
// What a lottery ball shows of a name: pure ASCII up to 5 characters or any
// name up to 3 stays whole; others are cut to 3 with truncate_chars.
std::string ball_label(std::string_view name);

// One lottery ball: rim, body, cream face, highlight and label (an empty
// label paints no text). `colour` is premultiplied.
void paint_ball(ImDrawList* dl, ImVec2 centre, float radius, Rgba colour, std::string_view label);

// centre + radius * (cos a, sin a) for a = from + (to - from) * k / 20,
// k = k0 .. k1 (empty when k1 < k0).
std::vector<ImVec2> arc_points(ImVec2 centre, float radius, float from, float to, int k0, int k1);

// ---- template definitions ----
template <class Measure>
float fit_text_size_with(float size, float max_width, Measure&& width_at) {
  float s = size;
  const float width = width_at(quantise_text_size(s));
  if (max_width < width && width > 0.0f) s = std::floor(s * max_width / width * 0.97f);
  return quantise_text_size(s);
}

}  // namespace kv
