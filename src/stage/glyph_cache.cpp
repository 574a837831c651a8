// The stage glyph cache. Sections: font faces; glyph metrics; texture pages
// (shelf packing, recycling the least recently drawn page); layout and
// drawing; the null backend; set-up and statistics.
//
// Pages are recycled whole and never while a glyph on them was drawn in the
// current frame: the frame's draw lists still point at them until rendered.
#include "stage/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "model/text_util.h"
#include "platform/font_store.h"

namespace kv {

namespace {

// Sizes are rasterised at whole pixels up to this (times the pixel scale);
// larger ones are scaled.
constexpr int kMaxRasterPx = 256;
// Preferred page side, lowered to the backend's texture limit.
constexpr int kPreferredPage = 2048;
// Pages kept before the least recently drawn one is recycled, and the most
// ever held at once (when one frame draws more than the soft limit holds).
constexpr std::size_t kSoftPages = 4;
constexpr std::size_t kHardPages = 8;
// Metric entries kept for glyphs that are not on any page.
constexpr std::size_t kMaxGlyphEntries = 60000;

// Outlines only: embedded bitmaps exist for a few small sizes and would
// look different from their neighbours.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// ---- font faces ----
struct Face {
  // The font store's copy, shared with the UI atlas (or bytes handed in).
  std::shared_ptr<const std::string_view> bytes;
  FT_Face face = nullptr;
  int pixel_size = 0;
};

struct Glyph {
  float advance = 0;  // pixels at the raster size
  int width = 0, height = 0;
  int left = 0, top = 0;  // bitmap offset from the pen on the baseline
  bool missing = false;   // drawn with the face's missing-glyph shape
  bool has_ink = false;   // false for blanks: nothing to rasterise
  int page = -1;          // -1: not on a page (yet, or never: empty)
  ImVec2 uv0, uv1;
  StageFace face = StageFace::None;  // which face rasterises it
  std::uint8_t script = 0;           // which of the script fallbacks, for StageFace::Script
  FT_UInt index = 0;
};

struct Page {
  ImTextureID texture = nullptr;
  int shelf_y = 0, shelf_h = 0, cursor_x = 0;
  int last_drawn_frame = -1;
  std::vector<std::uint64_t> keys;  // glyphs placed on it
};

struct LineMetrics {
  float ascender = 0, descender = 0;  // pixels; descender negative
};

struct Cache {
  FT_Library library = nullptr;
  bool faces_tried = false;
  Face regular, bold;
  // The last fallback, for ideographs both CJK faces lack; read on first need.
  Face rare;
  bool rare_tried = false;
  // Fallbacks for letters and symbols of other scripts (Greek, Cyrillic,
  // Vietnamese, mathematical letters), in order; read on first need. Filled
  // once, so pointers into it stay valid until the faces are closed.
  std::vector<Face> script;
  bool script_tried = false;
  std::unique_ptr<GlyphTextureBackend> backend;
  bool backend_chosen = false;
  int page_size = 0;
  std::vector<Page> pages;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::unordered_map<std::uint64_t, LineMetrics> lines;
  std::size_t resets = 0;
  std::size_t generation = 0;  // see stage_font_generation
  int frame = 0;
  std::vector<std::uint8_t> scratch;
  // Bytes handed in by set_stage_font_data, used instead of the system files.
  bool override_data = false;
  std::shared_ptr<const std::string_view> override_regular, override_bold;
  int override_regular_face = 0, override_bold_face = 0;
  float pixel_scale = 1.0f;  // pixels per point
};

Cache& cache() {
  static Cache c;
  return c;
}

bool open_face(Cache& c, Face& f, std::shared_ptr<const std::string_view> bytes, int face_index) {
  if (!bytes || bytes->empty()) return false;
  const auto* data = reinterpret_cast<const FT_Byte*>(bytes->data());
  const auto size = static_cast<FT_Long>(bytes->size());
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(c.library, data, size, face_index, &face) != 0) {
    // A collection with fewer faces than expected: its first face still draws.
    if (face_index == 0 || FT_New_Memory_Face(c.library, data, size, 0, &face) != 0) return false;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  f.bytes = std::move(bytes);
  f.face = face;
  f.pixel_size = 0;
  return true;
}

// The first candidate of `role` that FreeType can open.
bool load_system_face(Cache& c, Face& f, FontRole role) {
  for (const std::string& path : font_candidates(role)) {
    FontFile file = shared_font_file(path);
    if (open_face(c, f, std::move(file.bytes), file.face)) return true;
  }
  return false;
}

void close_face(Face& f) {
  if (f.face) FT_Done_Face(f.face);
  f = Face{};
}

// The fallbacks, read again on the next need.
void close_fallback_faces(Cache& c) {
  close_face(c.rare);
  c.rare_tried = false;
  for (Face& f : c.script) close_face(f);
  c.script.clear();
  c.script_tried = false;
}

void ensure_faces(Cache& c) {
  if (c.faces_tried) return;
  c.faces_tried = true;
  if (!c.library && FT_Init_FreeType(&c.library) != 0) {
    c.library = nullptr;
    return;
  }
  if (c.override_data) {
    open_face(c, c.regular, c.override_regular, c.override_regular_face);
    open_face(c, c.bold, c.override_bold, c.override_bold_face);
  } else {
    load_system_face(c, c.regular, FontRole::Regular);
    load_system_face(c, c.bold, FontRole::Bold);
  }
}

// The face of the family, falling back to the other one when it is missing.
Face* face_for(Cache& c, bool bold) {
  ensure_faces(c);
  Face* first = bold ? &c.bold : &c.regular;
  Face* second = bold ? &c.regular : &c.bold;
  if (first->face) return first;
  if (second->face) return second;
  return nullptr;
}

Face* face_of(Cache& c, const Glyph& g) {
  switch (g.face) {
    case StageFace::Regular:
      return &c.regular;
    case StageFace::Bold:
      return &c.bold;
    case StageFace::Rare:
      return &c.rare;
    case StageFace::Script:
      return g.script < c.script.size() ? &c.script[g.script] : nullptr;
    case StageFace::None:
      break;
  }
  return nullptr;
}

// The face that draws `cp` in the family, and its glyph index: the family's
// face, the other CJK face, then the rare one for an ideograph or the script
// fallbacks for other letters. Without any, the primary face
// and index 0 (its missing-glyph shape).
std::pair<Face*, FT_UInt> face_with_glyph(Cache& c, char32_t cp, bool bold) {
  Face* primary = face_for(c, bold);
  if (!primary) return {nullptr, 0};
  if (FT_UInt index = FT_Get_Char_Index(primary->face, cp)) return {primary, index};
  Face* other = primary == &c.bold ? &c.regular : &c.bold;
  if (other->face)
    if (FT_UInt index = FT_Get_Char_Index(other->face, cp)) return {other, index};
  // Read only for an ideograph: 30 MB is too much to hold for an emoji.
  const bool ideograph = (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
                         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
  if (!c.rare_tried && ideograph) {
    c.rare_tried = true;
    load_system_face(c, c.rare, FontRole::Rare);
  }
  if (c.rare.face)
    if (FT_UInt index = FT_Get_Char_Index(c.rare.face, cp)) return {&c.rare, index};
  if (!ideograph && cp > 0x7F) {
    if (!c.script_tried) {
      c.script_tried = true;
      for (const std::string& path : font_candidates(FontRole::Script)) {
        Face f;
        if (open_face(c, f, shared_font_file(path).bytes, 0)) c.script.push_back(std::move(f));
      }
    }
    for (Face& f : c.script)
      if (FT_UInt index = FT_Get_Char_Index(f.face, cp)) return {&f, index};
  }
  return {primary, 0};
}

StageFace face_id(const Cache& c, const Face* f) {
  if (f == &c.regular) return StageFace::Regular;
  if (f == &c.bold) return StageFace::Bold;
  if (f == &c.rare) return StageFace::Rare;
  for (const Face& s : c.script)
    if (f == &s) return StageFace::Script;
  return StageFace::None;
}

bool set_size(Face& f, int px) {
  if (f.pixel_size == px) return true;
  if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px)) != 0) return false;
  f.pixel_size = px;
  return true;
}

// The pixel size a glyph of `size` points is rasterised at.
int raster_px(const Cache& c, float size) {
  const float px = size * c.pixel_scale;
  if (!(px > 1.0f)) return 1;
  const int max_px = static_cast<int>(std::lround(kMaxRasterPx * std::max(1.0f, c.pixel_scale)));
  return std::min(static_cast<int>(std::lround(px)), max_px);
}

// Points per raster pixel. On a scaled screen each glyph is drawn texel for
// pixel, its size rounded to whole pixels (17 points at 1.5 pixels per point
// is 26 pixels, not a 26-pixel glyph squeezed into 25.5); at one pixel per
// point a size between two pixel sizes is scaled from the nearer one.
float points_per_texel(const Cache& c, float size, int px) {
  if (c.pixel_scale != 1.0f && px == std::lround(size * c.pixel_scale)) return 1.0f / c.pixel_scale;
  return size / static_cast<float>(px);
}

std::uint64_t glyph_key(char32_t cp, int px, bool bold) {
  return (static_cast<std::uint64_t>(bold) << 63) | (static_cast<std::uint64_t>(px) << 32) | cp;
}

// ---- glyph metrics ----
const LineMetrics& line_metrics(Cache& c, int px, bool bold) {
  const std::uint64_t key =
      (static_cast<std::uint64_t>(bold) << 32) | static_cast<std::uint64_t>(px);
  auto it = c.lines.find(key);
  if (it != c.lines.end()) return it->second;
  LineMetrics m;
  Face* f = face_for(c, bold);
  if (f && set_size(*f, px)) {
    m.ascender = static_cast<float>(f->face->size->metrics.ascender) / 64.0f;
    m.descender = static_cast<float>(f->face->size->metrics.descender) / 64.0f;
  } else {
    m.ascender = 0.8f * static_cast<float>(px);
    m.descender = -0.2f * static_cast<float>(px);
  }
  return c.lines.emplace(key, m).first->second;
}

bool is_control(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

Glyph* find_glyph(Cache& c, char32_t cp, int px, bool bold) {
  const std::uint64_t key = glyph_key(cp, px, bold);
  auto it = c.glyphs.find(key);
  if (it != c.glyphs.end()) return &it->second;
  Face* primary = face_for(c, bold);
  if (!primary) return nullptr;
  if (c.glyphs.size() >= kMaxGlyphEntries) {
    // Drop only the entries not on a page; placed ones are listed by pages.
    std::erase_if(c.glyphs, [](const auto& kv) { return kv.second.page < 0; });
  }
  Glyph g;
  const auto [face, index] = face_with_glyph(c, cp, bold);
  g.missing = index == 0;
  g.index = index;
  g.face = face_id(c, face);
  if (g.face == StageFace::Script) g.script = static_cast<std::uint8_t>(face - c.script.data());
  if (set_size(*face, px) && FT_Load_Glyph(face->face, index, kLoadFlags) == 0) {
    const FT_GlyphSlot slot = face->face->glyph;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.has_ink = slot->metrics.width > 0 && slot->metrics.height > 0;
  }
  return &c.glyphs.emplace(key, g).first->second;
}

// ---- texture pages ----
void choose_backend(Cache& c) {
  if (c.backend_chosen) return;
  c.backend_chosen = true;
  const char* renderer = ImGui::GetCurrentContext() ? ImGui::GetIO().BackendRendererName : nullptr;
  if (renderer && std::strncmp(renderer, "imgui_impl_opengl3", 18) == 0)
    c.backend = make_gl_glyph_backend();
  else
    c.backend = make_null_glyph_backend();
  c.page_size = 0;
}

void drop_pages(Cache& c) {
  for (Page& p : c.pages)
    if (c.backend && p.texture) c.backend->destroy_page(p.texture);
  c.pages.clear();
  for (auto& [key, g] : c.glyphs) g.page = -1;
}

// A free place of w x h texels on the open page; false when it is full.
bool place_on(Page& p, int page_size, int w, int h, int& x, int& y) {
  if (p.cursor_x + w > page_size) {
    p.shelf_y += p.shelf_h;
    p.shelf_h = 0;
    p.cursor_x = 0;
  }
  if (p.shelf_y + h > page_size || w > page_size) return false;
  x = p.cursor_x;
  y = p.shelf_y;
  p.cursor_x += w;
  p.shelf_h = std::max(p.shelf_h, h);
  return true;
}

int new_page(Cache& c) {
  Page p;
  p.texture = c.backend->create_page(c.page_size);
  if (!p.texture) return -1;
  c.pages.push_back(std::move(p));
  return static_cast<int>(c.pages.size()) - 1;
}

// The page to open when the current one is full; -1 when none can be had.
int next_page(Cache& c) {
  if (c.pages.size() < kSoftPages) return new_page(c);
  int oldest = -1;
  for (std::size_t i = 0; i < c.pages.size(); ++i) {
    if (c.pages[i].last_drawn_frame == c.frame) continue;
    if (oldest < 0 ||
        c.pages[i].last_drawn_frame < c.pages[static_cast<std::size_t>(oldest)].last_drawn_frame)
      oldest = static_cast<int>(i);
  }
  if (oldest < 0) return c.pages.size() < kHardPages ? new_page(c) : -1;
  Page& p = c.pages[static_cast<std::size_t>(oldest)];
  for (std::uint64_t key : p.keys) {
    auto it = c.glyphs.find(key);
    if (it != c.glyphs.end()) it->second.page = -1;
  }
  p.keys.clear();
  p.shelf_y = p.shelf_h = p.cursor_x = 0;
  ++c.resets;
  // The recycled page becomes the open one (the last).
  std::rotate(c.pages.begin() + oldest, c.pages.begin() + oldest + 1, c.pages.end());
  for (auto& [key, g] : c.glyphs)
    if (g.page > oldest)
      --g.page;
    else if (g.page == oldest)
      g.page = -1;
  return static_cast<int>(c.pages.size()) - 1;
}

// Renders `g` and puts it on a page; false when it cannot be drawn now.
bool rasterise(Cache& c, std::uint64_t key, Glyph& g) {
  choose_backend(c);
  if (c.page_size == 0) {
    c.page_size = std::min(kPreferredPage, c.backend->max_texture_size());
    if (c.page_size < 64) return false;
  }
  Face* fp = face_of(c, g);
  const int px = static_cast<int>((key >> 32) & 0x7FFFFFFF);
  if (!fp || !fp->face || !set_size(*fp, px)) return false;
  Face& face = *fp;
  if (FT_Load_Glyph(face.face, g.index, kLoadFlags) != 0) return false;
  if (FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = face.face->glyph->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  g.width = w;
  g.height = h;
  g.left = face.face->glyph->bitmap_left;
  g.top = face.face->glyph->bitmap_top;
  if (w == 0 || h == 0) {
    g.has_ink = false;
    return false;
  }
  // One transparent texel around each glyph keeps filtering from bleeding.
  const int sw = w + 2, sh = h + 2;
  if (sw > c.page_size || sh > c.page_size) return false;
  int x = 0, y = 0;
  int page = c.pages.empty() ? -1 : static_cast<int>(c.pages.size()) - 1;
  if (page < 0 || !place_on(c.pages[static_cast<std::size_t>(page)], c.page_size, sw, sh, x, y)) {
    page = next_page(c);
    if (page < 0 || !place_on(c.pages[static_cast<std::size_t>(page)], c.page_size, sw, sh, x, y))
      return false;
  }
  c.scratch.assign(static_cast<std::size_t>(sw) * sh * 4, 0);
  for (int row = 0; row < h; ++row) {
    const int src_row = bm.pitch >= 0 ? row : h - 1 - row;
    const unsigned char* src =
        bm.buffer + static_cast<std::ptrdiff_t>(src_row) * std::abs(bm.pitch);
    std::uint8_t* dst = c.scratch.data() + (static_cast<std::size_t>(row + 1) * sw + 1) * 4;
    for (int col = 0; col < w; ++col) {
      std::uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                           ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255
                           : src[col];
      dst[col * 4 + 0] = 255;
      dst[col * 4 + 1] = 255;
      dst[col * 4 + 2] = 255;
      dst[col * 4 + 3] = a;
    }
  }
  Page& p = c.pages[static_cast<std::size_t>(page)];
  c.backend->update_page(p.texture, x, y, sw, sh, c.scratch.data());
  p.keys.push_back(key);
  const float inv = 1.0f / static_cast<float>(c.page_size);
  g.page = page;
  g.uv0 = ImVec2(static_cast<float>(x + 1) * inv, static_cast<float>(y + 1) * inv);
  g.uv1 = ImVec2(static_cast<float>(x + 1 + w) * inv, static_cast<float>(y + 1 + h) * inv);
  return true;
}

// ---- layout and drawing ----
template <class Visit>
float lay_out(Cache& c, std::string_view text, int px, bool bold, Visit&& visit) {
  float pen = 0.0f;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size() && chars < kStageTextChars; ++chars) {
    const char32_t cp = decode_utf8(text, pos);
    if (is_control(cp)) continue;
    Glyph* g = find_glyph(c, cp, px, bold);
    if (!g) continue;
    visit(glyph_key(cp, px, bold), *g, pen);
    pen += g->advance;
  }
  return pen;
}

// ---- the null backend ----
class NullBackend final : public GlyphTextureBackend {
 public:
  int max_texture_size() override { return 4096; }
  ImTextureID create_page(int) override {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(++next_));
  }
  void update_page(ImTextureID, int, int, int, int, const std::uint8_t*) override {}
  void destroy_page(ImTextureID) override {}

 private:
  std::intptr_t next_ = 0x1000;
};

}  // namespace

ImVec2 stage_text_size(std::string_view text, StageFont font) {
  Cache& c = cache();
  const int px = raster_px(c, font.size);
  const float scale = font.size > 0.0f ? points_per_texel(c, font.size, px) : 0.0f;
  const LineMetrics& m = line_metrics(c, px, font.bold);
  const float width = lay_out(c, text, px, font.bold, [](std::uint64_t, const Glyph&, float) {});
  return ImVec2(width * scale, (m.ascender - m.descender) * scale);
}

void draw_stage_text(ImDrawList* dl, ImVec2 pos, StageFont font, ImU32 colour,
                     std::string_view text) {
  if (!dl || text.empty() || (colour & IM_COL32_A_MASK) == 0 || !(font.size > 0.0f)) return;
  Cache& c = cache();
  if (ImGui::GetCurrentContext()) c.frame = ImGui::GetFrameCount();
  const int px = raster_px(c, font.size);
  const float scale = points_per_texel(c, font.size, px);
  const LineMetrics& m = line_metrics(c, px, font.bold);
  // Texel for pixel, positions on whole screen pixels keep the glyphs sharp.
  const float ps = c.pixel_scale;
  const bool exact =
      ps == 1.0f ? static_cast<float>(px) == font.size : std::fabs(scale * ps - 1.0f) < 1e-5f;
  auto snap = [&](float v) { return exact ? std::round(v * ps) / ps : v; };
  const float ox = snap(pos.x);
  const float baseline = snap(pos.y) + m.ascender * scale;
  ImTextureID current = nullptr;
  lay_out(c, text, px, font.bold, [&](std::uint64_t key, Glyph& g, float pen) {
    if (!g.has_ink) return;
    if (g.page < 0 && !rasterise(c, key, g)) return;
    Page& page = c.pages[static_cast<std::size_t>(g.page)];
    page.last_drawn_frame = c.frame;
    if (page.texture != current) {
      if (current) dl->PopTextureID();
      current = page.texture;
      dl->PushTextureID(current);
    }
    const float x0 = ox + (pen + static_cast<float>(g.left)) * scale;
    const float y0 = baseline - static_cast<float>(g.top) * scale;
    const ImVec2 a(x0, y0);
    const ImVec2 b(x0 + static_cast<float>(g.width) * scale,
                   y0 + static_cast<float>(g.height) * scale);
    dl->PrimReserve(6, 4);
    dl->PrimRectUV(a, b, g.uv0, g.uv1, colour);
  });
  if (current) dl->PopTextureID();
}

std::unique_ptr<GlyphTextureBackend> make_null_glyph_backend() {
  return std::make_unique<NullBackend>();
}

void set_glyph_texture_backend(std::unique_ptr<GlyphTextureBackend> backend) {
  Cache& c = cache();
  drop_pages(c);
  c.backend = std::move(backend);
  c.backend_chosen = c.backend != nullptr;
  c.page_size = 0;
}

void set_stage_pixel_scale(float pixel_scale) {
  cache().pixel_scale = pixel_scale > 0.0f ? pixel_scale : 1.0f;
}

bool stage_fonts_loaded() {
  Cache& c = cache();
  return face_for(c, true) != nullptr;
}

void set_stage_font_data(std::string regular, int regular_face, std::string bold, int bold_face) {
  Cache& c = cache();
  drop_pages(c);
  c.glyphs.clear();
  c.lines.clear();
  close_face(c.regular);
  close_face(c.bold);
  close_fallback_faces(c);
  c.override_data = !regular.empty();
  c.override_regular = font_bytes(std::move(regular));
  c.override_bold = font_bytes(std::move(bold));
  c.override_regular_face = regular_face;
  c.override_bold_face = bold_face;
  c.faces_tried = false;
  ++c.generation;
}

bool stage_font_has_glyph(char32_t c32, bool bold) {
  return stage_glyph_face(c32, bold) != StageFace::None;
}

StageFace stage_glyph_face(char32_t c32, bool bold) {
  Cache& c = cache();
  const auto [face, index] = face_with_glyph(c, c32, bold);
  return index != 0 ? face_id(c, face) : StageFace::None;
}

void shutdown_stage_glyphs() {
  Cache& c = cache();
  drop_pages(c);
  c.glyphs.clear();
  c.lines.clear();
  c.backend.reset();
  c.backend_chosen = false;
  c.page_size = 0;
  close_face(c.regular);
  close_face(c.bold);
  close_fallback_faces(c);
  if (c.library) FT_Done_FreeType(c.library);
  c.library = nullptr;
  c.faces_tried = false;
  ++c.generation;
}

std::size_t stage_font_generation() { return cache().generation; }

GlyphCacheStats glyph_cache_stats() {
  Cache& c = cache();
  GlyphCacheStats s;
  s.glyphs = c.glyphs.size();
  s.pages = c.pages.size();
  s.resets = c.resets;
  s.page_size = c.page_size;
  return s;
}

}  // namespace kv
