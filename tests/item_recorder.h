// Where the controls and texts were drawn, through ImGui's item hooks and the
// frame's draw data: installed on the current context for its lifetime.
//
// Controls are found by their ImGui label as given to the widget ("##volume",
// "試聽：中選"), in drawing order when a label is drawn more than once in a
// frame. ImGui reports no label for combo boxes, items of our own and items
// it clipped, so those are found by the string their ID was made from, hashed
// against the ID stack each item was added under; a row's items by the ID
// scope of their row (`find_under`, `find_pushed`). Texts, which ImGui adds
// without an ID, are read back from the vertices of the last frame: the test
// font has no CJK glyphs (all would show as one fallback glyph), so the
// recorder gives each CJK character a glyph of its own, shaped as the
// fallback, which leaves every layout and every vertex count as it was. The
// space, which ImGui draws as nothing, gets such a glyph too, with its own
// advance, so that texts compare exactly, spaces included ("共 3 筆" is not
// "共3筆"): layouts stay as they were, and each drawn space adds a quad.
//
// Sections: items; texts.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kv_item_hooks.h"

namespace kv::testing_headless {

class ItemRecorder final : public KvItemHooks {
 public:
  using Rect = std::array<float, 4>;  // min x, min y, max x, max y
  struct Item {
    ImGuiID id = 0;
    ImGuiID seed = 0;                     // the top of the ID stack the item was added under
    const ImGuiWindow* window = nullptr;  // the window it was drawn in
    Rect rect{};
    bool enabled = true;
    std::string label;  // empty when ImGui reported none
    int status = 0;
  };

  ItemRecorder() : ctx_(ImGui::GetCurrentContext()) {
    ctx_->TestEngine = this;
    ctx_->TestEngineHookItems = true;
    readable_cjk_glyphs();
  }
  ~ItemRecorder() override {
    ctx_->TestEngine = nullptr;
    ctx_->TestEngineHookItems = false;
  }
  ItemRecorder(const ItemRecorder&) = delete;
  ItemRecorder& operator=(const ItemRecorder&) = delete;

  // ---- items ----
  // Forgets what was recorded (before a frame).
  void clear() { items_.clear(); }

  const std::vector<Item>& items() const { return items_; }

  // The rectangle of the `nth` item labelled `label`, or null.
  const Rect* find(const std::string& label, std::size_t nth = 0) const {
    const Item* item = item_labelled(label, nth);
    return item ? &item->rect : nullptr;
  }
  const Item* item_labelled(const std::string& label, std::size_t nth = 0) const {
    for (const Item& item : items_)
      if (named(item, label) && nth-- == 0) return &item;
    return nullptr;
  }
  // Whether `item` is the widget labelled `label`: as ImGui reported it, or,
  // for one that ImGui left unreported (clipped, hidden for its window's first
  // frame, or of our own), by the ID the label gives where it was drawn.
  static bool named(const Item& item, const std::string& label) {
    if (!item.label.empty()) return item.label == label;
    return item.id == ImHashStr(label.c_str(), 0, item.seed);
  }
  // The status flags (ImGuiItemStatusFlags) of the first item labelled `label`.
  int status(const std::string& label) const {
    const Item* item = item_labelled(label);
    return item ? item->status : 0;
  }

  // The `nth` item whose ID was made from `str_id` where it was drawn (a
  // combo box, a child window, an item of our own), or null.
  const Item* find_id(const std::string& str_id, std::size_t nth = 0) const {
    for (const Item& item : items_)
      if (item.id == ImHashStr(str_id.c_str(), 0, item.seed) && nth-- == 0) return &item;
    return nullptr;
  }

  // The first item for which `pred` holds, or null.
  template <class Pred>
  const Item* find_if(Pred pred) const {
    for (const Item& item : items_)
      if (pred(item)) return &item;
    return nullptr;
  }

  // The ID stack's top after ImGui::PushID(n) / PushID(s) on top of `parent`
  // (a window's ID at its top level).
  static ImGuiID scope(ImGuiID parent, int n) { return ImHashData(&n, sizeof n, parent); }
  static ImGuiID scope(ImGuiID parent, const char* s) { return ImHashStr(s, 0, parent); }
  // The item labelled `label` drawn with `seed` on top of the ID stack, or null.
  const Item* find_under(const std::string& label, ImGuiID seed) const {
    for (const Item& item : items_)
      if (named(item, label) && item.seed == seed) return &item;
    return nullptr;
  }

  // The item labelled `label` drawn at its window's top level, or under
  // ImGui::PushID(n) there.
  const Item* find_top(const std::string& label) const {
    for (const Item& item : items_)
      if (named(item, label) && item.seed == item.window->ID) return &item;
    return nullptr;
  }
  const Item* find_pushed(const std::string& label, int n) const {
    for (const Item& item : items_)
      if (named(item, label) && item.seed == scope(item.window->ID, n)) return &item;
    return nullptr;
  }
  // The item labelled `label` in the window named `window`, or null.
  const Item* find_in_window(const std::string& label, std::string_view window) const {
    for (const Item& item : items_)
      if (named(item, label) && item.window->Name == window) return &item;
    return nullptr;
  }

  // The item drawn under ImGui::PushID(n) in the open list of the combo box
  // `combo`, or null.
  const Item* combo_item(const Item& combo, int n) const {
    const ImGuiID popup = ImHashStr("##ComboPopup", 0, combo.id);
    for (ImGuiWindow* w : GImGui->Windows) {
      if (!w->Active || w->PopupId != popup) continue;
      const ImGuiID seed = scope(w->ID, n);
      for (const Item& item : items_)
        if (item.seed == seed) return &item;
    }
    return nullptr;
  }

  // The child window named `str_id` in the last frame, or null.
  static ImGuiWindow* child_window(const std::string& str_id) {
    const std::string part = "/" + str_id + "_";
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && std::string(w->Name).find(part) != std::string::npos) return w;
    return nullptr;
  }

  void item_add(const ImRect& bb, ImGuiID id) override {
    const ImGuiContext& g = *ctx_;
    // ImGui sets the item data first, except when a button behaviour reports
    // an item that was added without an ID.
    const ImGuiItemFlags flags =
        g.LastItemData.ID == id ? g.LastItemData.InFlags : g.CurrentItemFlags;
    Item item;
    item.id = id;
    item.seed = g.CurrentWindow->IDStack.back();
    item.window = g.CurrentWindow;
    item.rect = Rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
    item.enabled = (flags & ImGuiItemFlags_Disabled) == 0;
    items_.push_back(std::move(item));
  }
  void item_info(ImGuiID id, const char* label, int status_flags) override {
    if (label == nullptr) return;
    // The label belongs to the item's last addition (a multi-line editor adds
    // its ID twice: the frame and the child window inside it).
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (it->id != id) continue;
      if (it->label.empty()) {
        it->label = label;
        it->status = status_flags;
      } else {
        Item again = *it;
        again.label = label;
        again.status = status_flags;
        items_.push_back(std::move(again));
      }
      return;
    }
  }

  // ---- texts ----
  // A character drawn in the last frame, with its glyph's rectangle.
  struct Glyph {
    char32_t c = 0;
    Rect rect{};
  };
  // The characters drawn in the last rendered frame, window by window in
  // drawing order, spaces included; tabs, and the blanks where a wrapped
  // text breaks, draw nothing and are not among them.
  // Only those of the draw list `only` when given.
  std::vector<Glyph> drawn_glyphs(const ImDrawList* only = nullptr) const {
    std::vector<Glyph> out;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
      if (only != nullptr && data->CmdLists[l] != only) continue;
      const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
      for (int i = 0; i + 3 < v.Size;) {
        auto it = glyph_at_uv_.find(uv_key(v[i].uv.x, v[i].uv.y));
        if (it == glyph_at_uv_.end() || uv_key(v[i + 2].uv.x, v[i + 2].uv.y) != it->second.far) {
          ++i;
          continue;
        }
        out.push_back(
            Glyph{it->second.c, Rect{v[i].pos.x, v[i].pos.y, v[i + 2].pos.x, v[i + 2].pos.y}});
        i += 4;
      }
    }
    return out;
  }
  // Where `text` starts among drawn_glyphs(), or nothing when it was not
  // drawn in one piece.
  std::optional<std::size_t> text_at(std::string_view text) const {
    return find_in(drawn_glyphs(), text);
  }
  bool shown_text(std::string_view text) const { return text_at(text).has_value(); }
  // The rectangle around the first drawing of `text`, or nothing.
  std::optional<Rect> text_rect(std::string_view text) const {
    const std::vector<Glyph> glyphs = drawn_glyphs();
    const std::optional<std::size_t> at = find_in(glyphs, text);
    if (!at) return std::nullopt;
    Rect r = glyphs[*at].rect;
    for (std::size_t i = *at; i < *at + visible_chars(text).size(); ++i) {
      r[0] = std::min(r[0], glyphs[i].rect[0]);
      r[1] = std::min(r[1], glyphs[i].rect[1]);
      r[2] = std::max(r[2], glyphs[i].rect[2]);
      r[3] = std::max(r[3], glyphs[i].rect[3]);
    }
    return r;
  }

  // Where `text` starts among `glyphs`.
  std::optional<std::size_t> find_in(const std::vector<Glyph>& glyphs,
                                     std::string_view text) const {
    const std::u32string want = visible_chars(text);
    if (want.empty() || glyphs.size() < want.size()) return std::nullopt;
    for (std::size_t i = 0; i + want.size() <= glyphs.size(); ++i) {
      std::size_t k = 0;
      while (k < want.size() && glyphs[i + k].c == want[k]) ++k;
      if (k == want.size()) return i;
    }
    return std::nullopt;
  }

  // Whether `text` was drawn as a whole line: no glyph drawn right before or
  // after it on the same row.
  bool shown_line(std::string_view text) const {
    const std::vector<Glyph> glyphs = drawn_glyphs();
    const std::optional<std::size_t> at = find_in(glyphs, text);
    if (!at) return false;
    const std::size_t end = *at + visible_chars(text).size();
    const float gap = ctx_->FontSize * 2.0f;
    auto same_row = [&](const Glyph& a, const Glyph& b) {
      return std::fabs(a.rect[1] - b.rect[1]) < 0.5f && b.rect[0] - a.rect[2] < gap &&
             b.rect[0] >= a.rect[0];
    };
    if (*at > 0 && same_row(glyphs[*at - 1], glyphs[*at])) return false;
    if (end < glyphs.size() && same_row(glyphs[end - 1], glyphs[end])) return false;
    return true;
  }

 private:
  struct GlyphKey {
    char32_t c = 0;
    std::uint64_t far = 0;  // the key of the opposite texture corner
  };

  static std::uint64_t uv_key(float u, float v) {
    std::uint32_t a = 0, b = 0;
    static_assert(sizeof(float) == sizeof(std::uint32_t));
    std::memcpy(&a, &u, sizeof a);
    std::memcpy(&b, &v, sizeof b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
  }

  // The characters of `text` as the font draws them: spaces kept, tabs left
  // out, and characters the font lacks as its fallback glyph.
  std::u32string visible_chars(std::string_view text) const {
    std::u32string out;
    const ImFont* font = ctx_->IO.Fonts->Fonts[0];
    const char* s = text.data();
    const char* end = text.data() + text.size();
    while (s < end) {
      unsigned int c = 0;
      const int n = ImTextCharFromUtf8(&c, s, end);
      s += n > 0 ? n : 1;
      const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (glyph == nullptr) glyph = font->FallbackGlyph;
      if (glyph != nullptr && glyph->Visible) out.push_back(glyph->Codepoint);
    }
    return out;
  }

  // A glyph of its own, the fallback's size, for each CJK character and the
  // full-width and general punctuation the interface uses, and one for the
  // space with the space's advance. The ellipsis stays out: with it the font
  // would end cut texts differently.
  void readable_cjk_glyphs() {
    ImFontAtlas* atlas = ctx_->IO.Fonts;
    ImFont* font = atlas->Fonts[0];
    if (font->FindGlyphNoFallback(0x4E00) == nullptr) {
      // Shaped as the fallback glyph too, so that what is measured of drawn
      // glyphs stays as it was.
      const ImFontGlyph* fallback = font->FallbackGlyph;
      const int w = std::max(1, static_cast<int>(fallback->X1 - fallback->X0));
      const int h = std::max(1, static_cast<int>(fallback->Y1 - fallback->Y0));
      const ImVec2 offset(fallback->X0, fallback->Y0);
      const float advance = font->FallbackAdvanceX;
      const std::pair<unsigned, unsigned> ranges[] = {
          {0x2010, 0x2025}, {0x2027, 0x206F}, {0x2190, 0x21FF}, {0x2460, 0x24FF},
          {0x25A0, 0x25FF}, {0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF01, 0xFFEF}};
      for (const auto& [lo, hi] : ranges)
        for (unsigned c = lo; c <= hi; ++c)
          atlas->AddCustomRectFontGlyph(font, static_cast<ImWchar>(c), w, h, advance, offset);
      atlas->AddCustomRectFontGlyph(font, ' ', w, h, font->FindGlyphNoFallback(' ')->AdvanceX,
                                    offset);
      atlas->Build();
    }
    // ImGui marks the space unseen whenever it builds the font's lookup; the
    // glyph given above has a shape to draw. The tab, which ImGui copies from
    // the space, stays unseen.
    if (ImFontGlyph* space = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(' '));
        space != nullptr && space->X1 > space->X0)
      space->Visible = true;
    for (const ImFont* f : atlas->Fonts)
      for (const ImFontGlyph& g : f->Glyphs)
        if (g.Visible) glyph_at_uv_[uv_key(g.U0, g.V0)] = GlyphKey{g.Codepoint, uv_key(g.U1, g.V1)};
  }

  ImGuiContext* ctx_;
  std::vector<Item> items_;
  std::unordered_map<std::uint64_t, GlyphKey> glyph_at_uv_;
};

}  // namespace kv::testing_headless
