// UI fonts. Sections: font files; glyph ranges; building an atlas (with the
// rare-ideograph face merged in); worker threads; the process-wide font state
// with its background rebuild.
#include "ui/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <thread>

#include "platform/font_store.h"
#include "platform/utf8.h"

namespace kv {

// ---- font files ----
namespace {

// ImGui 1.86 copies the font file for every size it bakes unless the atlas
// owns the bytes, and a CJK collection is 20 MB: nine sizes would copy 180 MB
// on every (re)build. So the atlas is handed the font store's one copy (the
// stage draws from the same bytes) as "owned", and the allocator hook below
// refuses to free it; it lives as long as a FontFile refers to it.
void* imgui_alloc(std::size_t n, void*) { return std::malloc(n); }
void imgui_free(void* p, void*) {
  if (p && !is_shared_font_bytes(p)) std::free(p);
}

}  // namespace

// ---- glyph ranges ----
namespace {

// Always present: Latin, punctuation, symbols, CJK punctuation, full-width forms.
constexpr std::pair<char32_t, char32_t> kBasicBlocks[] = {
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x2010, 0x2027},
    {0x2030, 0x203A}, {0x3000, 0x3011}, {0xFF01, 0xFF5E},
};
// The full Chinese range: the unified ideographs with extension A and the
// compatibility ideographs.
constexpr std::pair<char32_t, char32_t> kChineseBlocks[] = {
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}};

constexpr char32_t kMaxWchar = sizeof(ImWchar) == 2 ? 0xFFFF : 0x10FFFF;

}  // namespace

std::vector<std::uint32_t> glyph_ranges(const std::vector<char32_t>& sorted_chars,
                                        bool full_range) {
  std::vector<std::pair<char32_t, char32_t>> spans(std::begin(kBasicBlocks),
                                                   std::end(kBasicBlocks));
  if (full_range) spans.insert(spans.end(), std::begin(kChineseBlocks), std::end(kChineseBlocks));
  for (char32_t c : sorted_chars)
    if (c >= 0x20 && c <= kMaxWchar) spans.emplace_back(c, c);
  std::sort(spans.begin(), spans.end());
  std::vector<std::uint32_t> out;
  for (const auto& [a, b] : spans) {
    if (a > kMaxWchar) continue;
    char32_t hi = std::min(b, kMaxWchar);
    if (!out.empty() && a <= out.back() + 1) {
      out.back() = std::max<std::uint32_t>(out.back(), hi);
    } else {
      out.push_back(a);
      out.push_back(hi);
    }
  }
  out.push_back(0);
  return out;
}

// ---- building an atlas ----
std::unique_lock<std::mutex> hold_atlas_builder() {
  // Never destroyed: a build dropped at the end of the program may still hold it.
  static auto* builder = new std::mutex;
  return std::unique_lock<std::mutex>(*builder);
}

namespace {

// How many characters of the text (beyond the basic blocks and the full
// Chinese range) an atlas takes: the sizes that draw names more than the
// others, whose labels are the program's own text (which comes first), and
// the first atlas, which the window waits for, fewer than the one built in
// the background. A list of 40,000 rare ideographs would otherwise outgrow
// the texture and slow the start to many seconds; what is left out shows as
// a box in the panels only (the stage draws through its own glyph cache).
constexpr std::size_t kLabelChars = 3000;
constexpr std::size_t kFirstNameChars = 2000;
constexpr std::size_t kNameChars = 10000;

struct Fallback {
  FontFile file;
  std::vector<char32_t> chars;  // sorted: those it draws
};

struct AtlasPlan {
  FontFile regular, bold;
  // The rare-ideograph face, read only once some text needs it (it is 30 MB).
  FontFile rare;
  bool rare_tried = false;
  // The letter-and-symbol fallbacks, in order, read once some text needs them.
  std::vector<FontFile> script;
  bool script_tried = false;
  std::vector<char32_t> chars;  // distinct, in the order the text brought them
  // Set by build_atlas: the faces merged into the sizes that draw names, each
  // with the characters of the text it draws that the CJK face lacks.
  std::vector<Fallback> fallbacks;
  bool full_range = false;
  int max_texture_size = 8192;
  float pixel_scale = 1.0f;
};

struct BuiltAtlas {
  ImFontAtlas* atlas = nullptr;              // allocated with IM_NEW: io.Fonts may own it
  std::vector<std::vector<ImWchar>> ranges;  // alive as long as the atlas
  std::vector<ImFont*> regular, bold;
  FontFile plan_bold;  // the bold face it was built with
  FontFile plan_rare;  // the rare face it was built with
  bool rare_tried = false;
  std::vector<FontFile> plan_script;  // the script fallbacks it was built with
  bool script_tried = false;
};

// The characters of `chars` (beyond Latin-1) that `file` has a glyph for, or
// with `has` false those it lacks; a missing or unreadable face has none.
std::vector<char32_t> chars_in_face(const FontFile& file, const std::vector<char32_t>& chars,
                                    bool has) {
  std::vector<char32_t> out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (file.bytes && FT_Init_FreeType(&library) == 0 &&
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes->data()),
                         static_cast<FT_Long>(file.bytes->size()), file.face, &face) == 0)
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  for (char32_t c : chars)
    if (c > 0xFF && c <= kMaxWchar && (face && FT_Get_Char_Index(face, c) != 0) == has)
      out.push_back(c);
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  return out;
}

std::vector<ImWchar> to_imwchar(const std::vector<std::uint32_t>& r) {
  return std::vector<ImWchar>(r.begin(), r.end());
}

// The first `n` characters the text brought.
std::vector<char32_t> first_chars(const std::vector<char32_t>& chars, std::size_t n) {
  return std::vector<char32_t>(chars.begin(), chars.begin() + std::min(n, chars.size()));
}

std::size_t name_chars(const AtlasPlan& plan) {
  return plan.full_range ? kNameChars : kFirstNameChars;
}

BuiltAtlas build_atlas_once(const AtlasPlan& plan, bool full_range) {
  const auto builder = hold_atlas_builder();
  BuiltAtlas out;
  out.atlas = IM_NEW(ImFontAtlas)();
  // ImGui picks the width from the glyph area (4096 at most); only a smaller
  // GL limit needs saying.
  if (plan.max_texture_size < 4096)
    out.atlas->TexDesiredWidth = std::max(512, plan.max_texture_size);
  const std::vector<char32_t> labels = first_chars(plan.chars, kLabelChars);
  const std::vector<char32_t> names = first_chars(plan.chars, name_chars(plan));
  out.ranges.reserve(3 + plan.fallbacks.size());
  out.ranges.push_back(to_imwchar(glyph_ranges(labels, false)));
  out.ranges.push_back(to_imwchar(glyph_ranges(names, false)));
  out.ranges.push_back(to_imwchar(glyph_ranges(names, full_range)));
  // The fallbacks are merged after the CJK face of each size that draws names,
  // for only the characters present that the CJK face lacks: the atlas has no
  // room to spare.
  for (const Fallback& f : plan.fallbacks) {
    std::vector<ImWchar>& r = out.ranges.emplace_back();
    for (char32_t c : f.chars) {
      if (!r.empty() && r.back() + 1 == c) {
        r.back() = static_cast<ImWchar>(c);
      } else {
        r.push_back(static_cast<ImWchar>(c));
        r.push_back(static_cast<ImWchar>(c));
      }
    }
    r.push_back(0);
  }
  // (No more vectors join out.ranges: these pointers stay valid.)
  const ImWchar* present = out.ranges[0].data();
  const ImWchar* named = out.ranges[1].data();
  const ImWchar* body = out.ranges[2].data();

  auto add_file = [&](const FontFile& file, float size, const ImWchar* ranges, bool merge) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = true;  // see imgui_free
    cfg.FontNo = file.face;
    cfg.MergeMode = merge;
    // The default oversampling would overflow the texture limit with CJK.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    return out.atlas->AddFontFromMemoryTTF(const_cast<char*>(file.bytes->data()),
                                           static_cast<int>(file.bytes->size()), size, &cfg,
                                           ranges);
  };
  auto add = [&](const FontFile& file, float points, bool bold) -> ImFont* {
    // Baked at the pixel size of the screen, measured in points.
    const float size = points * plan.pixel_scale;
    const bool names_here = draws_names(points, bold);
    const ImWchar* ranges = !names_here ? present : !bold && points == kBodySize ? body : named;
    ImFont* font = nullptr;
    if (!file.bytes) {
      ImFontConfig cfg;
      cfg.SizePixels = size;
      font = out.atlas->AddFontDefault(&cfg);
    } else {
      font = add_file(file, size, ranges, false);
    }
    if (names_here)
      for (std::size_t i = 0; i < plan.fallbacks.size(); ++i)
        add_file(plan.fallbacks[i].file, size, out.ranges[3 + i].data(), true);
    return font;
  };
  // The body size first: it is the default font.
  out.regular.assign(std::size(kRegularSizes), nullptr);
  for (std::size_t i = 0; i < std::size(kRegularSizes); ++i)
    if (kRegularSizes[i] == kBodySize) out.regular[i] = add(plan.regular, kBodySize, false);
  for (std::size_t i = 0; i < std::size(kRegularSizes); ++i)
    if (!out.regular[i]) out.regular[i] = add(plan.regular, kRegularSizes[i], false);
  const FontFile& bold = plan.bold.bytes ? plan.bold : plan.regular;
  for (float s : kBoldSizes) out.bold.push_back(add(bold, s, true));

  // Coverage only: the renderer uploads that (an RGBA copy would be four
  // times its size).
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  out.atlas->GetTexDataAsAlpha8(&px, &w, &h);
  // Baked in pixels, measured in points.
  for (ImFont* f : out.atlas->Fonts) f->Scale = 1.0f / plan.pixel_scale;
  out.plan_bold = plan.bold;
  out.plan_rare = plan.rare;
  out.rare_tried = plan.rare_tried;
  out.plan_script = plan.script;
  out.script_tried = plan.script_tried;
  return out;
}

void free_atlas(BuiltAtlas& b) {
  if (b.atlas) IM_DELETE(b.atlas);
  b.atlas = nullptr;
}

// Ideographs, the only characters the rare face is read for: a name with an
// emoji the CJK face lacks is no reason to hold 30 MB more.
bool is_ideograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The characters of `chars` that `file` draws, sorted.
std::vector<char32_t> drawn_by(const FontFile& file, const std::vector<char32_t>& chars) {
  std::vector<char32_t> out = chars_in_face(file, chars, true);
  std::sort(out.begin(), out.end());
  return out;
}

// The fallbacks for the characters of the names the CJK face lacks: the rare
// face for ideographs, the script faces in order for the rest.
void plan_fallbacks(AtlasPlan& plan) {
  plan.fallbacks.clear();
  std::vector<char32_t> missing =
      chars_in_face(plan.regular, first_chars(plan.chars, name_chars(plan)), false);
  if (missing.empty()) return;
  if (!plan.rare_tried && std::any_of(missing.begin(), missing.end(), is_ideograph)) {
    plan.rare_tried = true;
    plan.rare = system_font(FontRole::Rare);
  }
  if (!plan.script_tried &&
      std::any_of(missing.begin(), missing.end(), [](char32_t c) { return !is_ideograph(c); })) {
    plan.script_tried = true;
    plan.script = system_fonts(FontRole::Script);
  }
  // Asking each face also keeps a file that is no font away from ImGui.
  std::vector<char32_t> ideographs = missing;
  std::erase_if(ideographs, [](char32_t c) { return !is_ideograph(c); });
  std::erase_if(missing, is_ideograph);
  if (std::vector<char32_t> rare = drawn_by(plan.rare, ideographs); !rare.empty())
    plan.fallbacks.push_back({plan.rare, std::move(rare)});
  for (const FontFile& file : plan.script) {
    if (missing.empty()) break;
    std::vector<char32_t> drawn = drawn_by(file, missing);
    if (drawn.empty()) continue;
    std::erase_if(missing,
                  [&](char32_t c) { return std::binary_search(drawn.begin(), drawn.end(), c); });
    plan.fallbacks.push_back({file, std::move(drawn)});
  }
}

// Builds the atlas the plan asks for, giving up first the fallbacks, then the
// full Chinese range, then the names beyond the first atlas's share, while it
// cannot be built or is taller than the texture limit. The CJK faces are given
// up last, only for a font file ImGui cannot read (ImGui's own font rather
// than a crash on a broken system font): the interface must stay readable
// whatever a list holds. `files_read` is called once the build needs the
// platform layer no more.
BuiltAtlas build_atlas(AtlasPlan plan, const std::function<void()>& files_read = {}) {
  plan_fallbacks(plan);
  if (files_read) files_read();
  auto fits = [&](const BuiltAtlas& b) {
    return b.atlas->IsBuilt() && b.atlas->TexHeight <= plan.max_texture_size;
  };
  BuiltAtlas b = build_atlas_once(plan, plan.full_range);
  if (!fits(b) && !plan.fallbacks.empty()) {
    // A fallback face ImGui cannot use, or too many rare glyphs, must not
    // cost the CJK ones.
    free_atlas(b);
    plan.fallbacks.clear();
    b = build_atlas_once(plan, plan.full_range);
  }
  if (!fits(b) && plan.full_range) {
    free_atlas(b);
    plan.full_range = false;
    b = build_atlas_once(plan, false);
  }
  if (!fits(b)) {
    free_atlas(b);
    plan.regular = {};
    plan.bold = {};
    b = build_atlas_once(plan, false);
  }
  return b;
}

// An atlas built ahead of the context, with the plan it was built from (a
// background build fills `built` only).
struct PreparedAtlas {
  AtlasPlan plan;
  bool load_bold_later = false;
  BuiltAtlas built;
};

// ---- worker threads ----
bool start_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (...) {  // std::system_error when the system has no thread to give
    return false;
  }
}

FontThreadStarter& thread_starter() {
  static FontThreadStarter start = start_detached;
  return start;
}

// A build on a worker, shared by the worker and the GUI thread: a build
// dropped unfinished (the program closing) runs out on its own and frees what
// it made, rather than keep the window waiting seconds for an atlas nobody
// will see.
struct AtlasJob {
  std::mutex mutex;
  std::condition_variable changed;
  bool files_read = false;  // past the platform layer (see drop_job)
  bool done = false;
  bool dropped = false;
  PreparedAtlas result;
  std::exception_ptr error;
};
using AtlasWork = std::function<PreparedAtlas(const std::function<void()>& files_read)>;

void run_job(AtlasJob& job, const AtlasWork& work) {
  PreparedAtlas result;
  std::exception_ptr error;
  auto files_read = [&job] {
    std::lock_guard<std::mutex> hold(job.mutex);
    job.files_read = true;
    job.changed.notify_all();
  };
  try {
    result = work(files_read);
  } catch (...) {
    error = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(job.mutex);
  job.files_read = job.done = true;
  job.changed.notify_all();
  if (job.dropped) {
    hold.unlock();
    free_atlas(result.built);
    return;
  }
  job.result = std::move(result);
  job.error = error;
}

// Starts `work` on a worker; with no thread to be had, builds on the calling
// thread, as a frame that waits.
std::shared_ptr<AtlasJob> start_job(const AtlasWork& work) {
  auto job = std::make_shared<AtlasJob>();
  if (!thread_starter()([job, work] { run_job(*job, work); })) run_job(*job, work);
  return job;
}

bool job_done(AtlasJob& job) {
  std::lock_guard<std::mutex> hold(job.mutex);
  return job.done;
}

// Waits for the job's atlas; a shortage on the worker is thrown here.
PreparedAtlas take_job(std::shared_ptr<AtlasJob>& job) {
  const std::shared_ptr<AtlasJob> j = std::move(job);
  std::unique_lock<std::mutex> hold(j->mutex);
  j->changed.wait(hold, [&] { return j->done; });
  if (j->error) std::rethrow_exception(j->error);
  return std::move(j->result);
}

// Frees the job's atlas, once made. With `wait` false an unfinished build is
// left to free it itself; the call still waits while the worker reads files
// through the platform layer, which a program ending (or a test's fake
// platform) takes away.
void drop_job(std::shared_ptr<AtlasJob>& job, bool wait) {
  if (!job) return;
  const std::shared_ptr<AtlasJob> j = std::move(job);
  PreparedAtlas left;
  {
    std::unique_lock<std::mutex> hold(j->mutex);
    j->dropped = !wait;
    j->changed.wait(hold, [&] { return wait ? j->done : j->files_read; });
    if (!j->done) return;
    left = std::move(j->result);
  }
  free_atlas(left.built);
}

// ---- process-wide state (GUI thread; workers have their own plan copy) ----
struct FontState {
  AtlasPlan plan;
  std::vector<bool> known;  // indexed by code point
  bool dirty = false;
  bool background = true;
  BuiltAtlas current;  // its atlas is io.Fonts
  std::shared_ptr<AtlasJob> pending;
  bool initialised = false;
  bool load_bold_later = false;
};

FontState& state() {
  static FontState s;
  return s;
}

void add_chars(FontState& s, std::string_view text) {
  bool added = false;
  for (std::size_t i = 0; i < text.size();) {
    // ImGui draws ill-formed bytes as U+FFFD, so that glyph is wanted too.
    const char32_t c = decode_utf8(text, i);
    if (c < 0x80) continue;
    if (!s.known[c]) {
      s.known[c] = true;
      s.plan.chars.push_back(c);
      added = true;
    }
  }
  if (added) s.dirty = true;
}

void install(FontState& s, BuiltAtlas built) {
  // Keep what the build learnt about the rare face, so it is read once.
  if (built.rare_tried && !s.plan.rare_tried) {
    s.plan.rare = built.plan_rare;
    s.plan.rare_tried = true;
  }
  if (built.script_tried && !s.plan.script_tried) {
    s.plan.script = built.plan_script;
    s.plan.script_tried = true;
  }
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* old = io.Fonts;
  io.Fonts = built.atlas;
  io.FontDefault = built.regular.empty() ? nullptr : built.regular[2];
  if (old && old != built.atlas) IM_DELETE(old);
  s.current = std::move(built);
}

void start_background_build(FontState& s) {
  if (!s.background || s.pending) return;
  s.dirty = false;
  AtlasPlan plan = s.plan;
  plan.full_range = true;
  bool load_bold = s.load_bold_later;
  s.pending = start_job(
      [plan = std::move(plan), load_bold](const std::function<void()>& files_read) mutable {
        if (load_bold) plan.bold = system_font(FontRole::Bold);
        PreparedAtlas out;
        out.built = build_atlas(std::move(plan), files_read);
        return out;
      });
}

// The first atlas's plan: the faces, the characters of `initial_text`, the
// options. Reading the bold collection costs as much as the regular one: the
// first atlas draws bold sizes with the regular face and the worker brings
// bold.
void plan_first_atlas(FontState& s, std::string_view initial_text, const FontOptions& options) {
  s.known.assign(0x110000, false);
  s.plan.regular = system_font(FontRole::Regular);
  s.load_bold_later = options.full_range_in_background && !options.full_range_now;
  if (!s.load_bold_later) s.plan.bold = system_font(FontRole::Bold);
  s.plan.max_texture_size = options.max_texture_size;
  s.plan.pixel_scale = options.pixel_scale > 0.0f ? options.pixel_scale : 1.0f;
  add_chars(s, initial_text);
  s.dirty = false;
}

AtlasPlan first_plan(const FontState& s, const FontOptions& options) {
  AtlasPlan plan = s.plan;
  plan.full_range = options.full_range_now;
  return plan;
}

// ImGui picks the atlas width itself unless the limit is under 4096 (see
// build_atlas_once), and the limit only matters again when the atlas is
// taller: an atlas built for a larger limit is the one `limit` gives when it
// fits within it.
constexpr int kPreparedTextureLimit = 32768;

bool same_first_atlas(const PreparedAtlas& p, const FontState& s, const AtlasPlan& b) {
  const AtlasPlan& a = p.plan;
  const int limit = b.max_texture_size;
  return a.chars == b.chars && a.full_range == b.full_range && a.pixel_scale == b.pixel_scale &&
         p.load_bold_later == s.load_bold_later && a.regular.bytes == b.regular.bytes &&
         a.bold.bytes == b.bold.bytes &&
         std::min(a.max_texture_size, 4096) == std::min(limit, 4096) &&
         a.max_texture_size >= limit && p.built.atlas && p.built.atlas->TexHeight <= limit &&
         p.built.atlas->TexWidth <= limit;
}

std::shared_ptr<AtlasJob>& prepared() {
  static std::shared_ptr<AtlasJob> job;
  return job;
}

}  // namespace

void prepare_ui_fonts(std::function<std::string()> initial_text, const FontOptions& options) {
  drop_prepared_ui_fonts();
  // Before the worker's first allocation: the atlas frees with the same hook.
  ImGui::SetAllocatorFunctions(imgui_alloc, imgui_free, nullptr);
  FontOptions guess = options;
  guess.max_texture_size = kPreparedTextureLimit;
  prepared() =
      start_job([text = std::move(initial_text), guess](const std::function<void()>& files_read) {
        FontState s;
        plan_first_atlas(s, text(), guess);
        PreparedAtlas out;
        out.plan = first_plan(s, guess);
        out.built = build_atlas(out.plan, files_read);
        out.load_bold_later = s.load_bold_later;
        return out;
      });
}

void drop_prepared_ui_fonts() {
  // A shortage on the worker kept nothing: whoever builds the fonts next meets
  // it itself.
  drop_job(prepared(), true);
}

void init_ui_fonts(const std::string& initial_text, const FontOptions& options) {
  FontState& s = state();
  std::optional<PreparedAtlas> ready;
  // A shortage on the worker is this start's shortage: take_job throws it here.
  if (prepared()) ready = take_job(prepared());
  shutdown_ui_fonts();
  // The atlas in io.Fonts reads the previous font bytes until it is replaced.
  FontState previous = std::move(s);
  s = FontState{};
  ImGui::SetAllocatorFunctions(imgui_alloc, imgui_free, nullptr);
  s.background = options.full_range_in_background && !options.full_range_now;
#ifndef KV_IMGUI_OWN_BUILD
  // The packaged ImGui has one global context pointer: no worker thread.
  s.background = false;
#endif
  plan_first_atlas(s, initial_text, options);
  const AtlasPlan plan = first_plan(s, options);
  if (ready && same_first_atlas(*ready, s, plan)) {
    install(s, std::move(ready->built));
  } else {
    if (ready) free_atlas(ready->built);
    install(s, build_atlas(plan));
  }
  s.initialised = true;
  start_background_build(s);
}

void note_text(std::string_view text) {
  FontState& s = state();
  if (!s.initialised) return;
  add_chars(s, text);
}

bool swap_ui_fonts_if_ready() {
  FontState& s = state();
  if (!s.initialised) return false;
  bool swapped = false;
  if (s.pending && job_done(*s.pending)) {
    BuiltAtlas built = std::move(take_job(s.pending).built);
    if (s.load_bold_later && built.plan_bold.bytes) {
      s.plan.bold = built.plan_bold;
      s.load_bold_later = false;
    }
    install(s, std::move(built));
    swapped = true;
  }
  if (s.dirty) {
    if (s.background) {
      start_background_build(s);
    } else {
      s.dirty = false;
      AtlasPlan plan = s.plan;
      install(s, build_atlas(plan));
      swapped = true;
    }
  }
  return swapped;
}

bool set_ui_font_scale(float pixel_scale) {
  FontState& s = state();
  if (!s.initialised || !(pixel_scale > 0.0f) || pixel_scale == s.plan.pixel_scale) return false;
  // A build under way is for the old scale: wait for it and drop it.
  if (s.pending) {
    BuiltAtlas old = std::move(take_job(s.pending).built);
    if (s.load_bold_later && old.plan_bold.bytes) {
      s.plan.bold = old.plan_bold;
      s.load_bold_later = false;
    }
    free_atlas(old);
  }
  s.plan.pixel_scale = pixel_scale;
  // The characters present now, at once; the full range follows in the
  // background as at start-up.
  s.dirty = false;
  AtlasPlan plan = s.plan;
  plan.full_range = false;
  install(s, build_atlas(plan));
  start_background_build(s);
  return true;
}

void shutdown_ui_fonts() {
  drop_prepared_ui_fonts();
  drop_job(state().pending, true);
}

void abandon_ui_font_builds() {
  drop_job(prepared(), false);
  drop_job(state().pending, false);
}

void set_font_thread_starter(FontThreadStarter start) {
  thread_starter() = start ? start : start_detached;
}

ImFont* ui_font(float size, bool bold) {
  FontState& s = state();
  const auto& fonts = bold ? s.current.bold : s.current.regular;
  const float* sizes = bold ? kBoldSizes : kRegularSizes;
  if (fonts.empty()) return ImGui::GetFont();
  std::size_t best = 0;
  for (std::size_t i = 1; i < fonts.size(); ++i)
    if (std::fabs(sizes[i] - size) < std::fabs(sizes[best] - size)) best = i;
  return fonts[best];
}

bool cjk_fonts_loaded() { return state().plan.regular.bytes != nullptr; }

bool rare_font_loaded() { return state().plan.rare.bytes != nullptr; }

}  // namespace kv
