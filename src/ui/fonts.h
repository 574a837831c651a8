// The UI fonts: the system's CJK faces baked into ImGui's atlas at the sizes the
// panels use, regular and bold, each with the rare-ideograph face merged in.
//
// Start-up must be quick, and baking the full Chinese range costs about half a
// second per size, so the first atlas holds only the characters present (the UI
// strings, the loaded data, the basic Latin and punctuation blocks). A second
// atlas, with the full Chinese range added to the body size, is built on a
// worker thread and swapped in between frames; new text that brings new
// characters (note_text) triggers another such build.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace kv {

// Sizes baked into the atlas; other sizes draw with the nearest one, scaled.
inline constexpr float kRegularSizes[] = {12.0f, 12.5f, 15.0f, 16.0f, 20.0f};
inline constexpr float kBoldSizes[] = {16.0f, 17.0f, 20.0f, 24.0f};
inline constexpr float kBodySize = 15.0f;
// The records' winner names (bold) and the lines under them.
inline constexpr float kRecordNameSize = 16.0f;
inline constexpr float kRecordDetailSize = 12.0f;

// Whether the size draws names from the lists (the body: list text, combo,
// dialogs; the records): only these get the fallback faces' glyphs (rare
// ideographs, letters of other scripts), so that a list full of them cannot
// crowd the interface's own text out of the atlas.
constexpr bool draws_names(float points, bool bold) {
  return bold ? points == kRecordNameSize : points == kBodySize || points == kRecordDetailSize;
}

struct FontOptions {
  bool full_range_now = false;  // bake the full range before returning
  bool full_range_in_background = true;
  int max_texture_size = 8192;  // the GL texture limit
  // Pixels per GUI point: glyphs are baked at size × scale pixels (crisp on a
  // high-DPI screen) and drawn at size points.
  float pixel_scale = 1.0f;
};

// Builds the first atlas into the current ImGui context (io.Fonts) and sets
// the default font. Never fails: without CJK faces ImGui's own font is used.
// Takes over the atlas prepare_ui_fonts built when it is the one it would
// build itself (the same characters and options), else builds it now.
void init_ui_fonts(const std::string& initial_text, const FontOptions& options);
// Starts building, on a worker thread, the first atlas for the text
// `initial_text` gives (called on the worker) and `options`, before there is
// an ImGui context: the fonts bake while the window and the GL driver load.
// Needs no context; the atlas waits for init_ui_fonts.
void prepare_ui_fonts(std::function<std::string()> initial_text, const FontOptions& options);
// Waits for and drops an atlas prepare_ui_fonts started that nobody took.
void drop_prepared_ui_fonts();
// Adds the characters of `text`; a new one schedules a rebuild.
void note_text(std::string_view text);
// Between frames: installs a finished background atlas into io.Fonts. True when
// it did, and the renderer must upload the new texture.
bool swap_ui_fonts_if_ready();
// Between frames, when the window's pixels per point changed: bakes the
// fonts afresh for the new scale. True when the renderer must upload the new
// texture.
bool set_ui_font_scale(float pixel_scale);
// Waits for a background build (used before the context is destroyed).
void shutdown_ui_fonts();
// At the program's end: drops the builds under way without waiting for them
// (each frees its atlas when it finishes); waits only while one still reads
// files (the data, the fonts) through the platform layer.
void abandon_ui_font_builds();

// ImGui's atlas builder keeps state in statics: every atlas build in the
// program, these fonts' and the renderer's own default one, runs under this
// lock.
[[nodiscard]] std::unique_lock<std::mutex> hold_atlas_builder();

// How the fonts start a worker thread: true when `body` runs on a thread of
// its own, false when the system gives none (the build then runs on the
// calling thread). nullptr puts back the standard one; tests put in one that
// refuses.
using FontThreadStarter = bool (*)(std::function<void()> body);
void set_font_thread_starter(FontThreadStarter start);

// The font for `size` points (nearest baked size; the caller scales it with
// the size passed to AddText or with PushFont + SetWindowFontScale).
ImFont* ui_font(float size, bool bold = false);
// Whether the CJK faces were found.
bool cjk_fonts_loaded();
// Whether the rare-ideograph face is in use: it is read only when some text
// has a character the regular face lacks, and merged for those characters only.
bool rare_font_loaded();

// The ranges handed to ImGui for the given characters (pairs, 0-terminated);
// characters past ImWchar's range are dropped.
std::vector<std::uint32_t> glyph_ranges(const std::vector<char32_t>& sorted_chars, bool full_range);

}  // namespace kv
