// Stage text: crisp at every size from 6 to 220 points on a projector, so each
// glyph is rasterised by FreeType at the size it is drawn at (not scaled from a
// small baked font) into texture pages of our own, and drawn as ImDrawList
// quads.
//
// Sections: the font handle; measuring and drawing; the texture backend (GL in
// the program, a null one in tests); loading and shutting down.
//
// Everything here runs on the GUI thread.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

// ---- the font handle ----
inline constexpr float kMinStageTextSize = 6.0f;
inline constexpr float kMaxStageTextSize = 220.0f;

// A stage font: its size in points and its family. The stage's family is
// "bold": the bold CJK face, then the regular one, then the rare-ideograph
// face (CJK Extension B and beyond, read only when a character needs it).
struct StageFont {
  float size = 16.0f;
  bool bold = true;
  bool operator==(const StageFont&) const = default;
};

// ---- measuring and drawing ----
// The most characters of one text that the stage shows: more than the widest
// slot (a title or a winner across a large stage) holds at the smallest stage
// size. Painters cut longer texts to this with "…" before measuring them
// (truncate_chars, platform/utf8.h); measuring and drawing below never go past it
// either, so a name of millions of characters costs no more than a short one.
inline constexpr std::size_t kStageTextChars = 400;

// The extent of `text` laid out on one line (width, line height). Control
// characters (a line break included) take no room. Only the first
// kStageTextChars characters are laid out.
ImVec2 stage_text_size(std::string_view text, StageFont font);

// Draws `text` on one line with its top-left corner at `pos`; `colour` is a
// straight-alpha ImGui colour (see straight_colour in paint.h). Only the first
// kStageTextChars characters are drawn.
void draw_stage_text(ImDrawList* dl, ImVec2 pos, StageFont font, ImU32 colour,
                     std::string_view text);

// ---- the texture backend ----
// Where glyph pages live. Pages are single-channel coverage expanded to RGBA
// (white with the coverage as alpha), `size` x `size` texels.
class GlyphTextureBackend {
 public:
  virtual ~GlyphTextureBackend() = default;
  // The largest page side the backend accepts (the GL texture limit).
  virtual int max_texture_size() = 0;
  // A new page filled with transparent texels; nullptr when none can be made.
  virtual ImTextureID create_page(int size) = 0;
  // Copies `rgba` (w x h texels, rows from the top) to the page at (x, y).
  virtual void update_page(ImTextureID page, int x, int y, int w, int h,
                           const std::uint8_t* rgba) = 0;
  virtual void destroy_page(ImTextureID page) = 0;
};

// A backend that keeps nothing: layout and drawing run without a GPU.
std::unique_ptr<GlyphTextureBackend> make_null_glyph_backend();
// The OpenGL backend (needs a current GL context with ImGui's OpenGL3 backend
// initialised).
std::unique_ptr<GlyphTextureBackend> make_gl_glyph_backend();

// Installs `backend`, dropping every cached glyph. Without a call the cache
// picks the GL backend when ImGui's renderer is OpenGL3, else the null one.
void set_glyph_texture_backend(std::unique_ptr<GlyphTextureBackend> backend);

// Pixels per point on the screen the stage is drawn to (the window's DPI /
// 96; 1 unless the window system says otherwise). Sizes stay in points; the
// glyphs are rasterised at the pixel size, so they stay crisp.
void set_stage_pixel_scale(float pixel_scale);

// ---- loading and shutting down ----
// Whether a CJK face could be loaded (the fonts are read on first use).
bool stage_fonts_loaded();
// Uses the given font file bytes (a .ttc face index) instead of the system's
// files; for tests and for a platform without the CJK files. An empty `bold`
// uses `regular` for both; an empty `regular` goes back to the system's files.
void set_stage_font_data(std::string regular, int regular_face, std::string bold, int bold_face);
// Whether `c` has a glyph in the stage faces (not the missing-glyph box).
bool stage_font_has_glyph(char32_t c, bool bold);
// Which face draws `c` in the family; None when no face has it.
enum class StageFace : std::uint8_t { None, Regular, Bold, Rare, Script };
StageFace stage_glyph_face(char32_t c, bool bold);
// Frees the faces, the pages and every cached glyph (before the GL context
// goes away).
void shutdown_stage_glyphs();
// Changes whenever the faces are dropped (new font data, a shutdown), so that a
// layout kept from an earlier frame can tell that its widths are stale.
std::size_t stage_font_generation();

// Counters for tests and benchmarks.
struct GlyphCacheStats {
  std::size_t glyphs = 0;  // cached glyphs
  std::size_t pages = 0;   // live texture pages
  std::size_t resets = 0;  // times the pages were full and started afresh
  int page_size = 0;
};
GlyphCacheStats glyph_cache_stats();

}  // namespace kv
