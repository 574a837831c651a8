// What changed on screen from one frame to the next, worked out from ImGui's
// draw data alone: a software renderer pays for every pixel it shades, so
// where the window system keeps the back buffer between frames, only the
// pixels that can differ are rendered and shown again (a turning ray, a
// swinging lantern, a pulsing button), not the whole window.
//
// Each draw command is known by a key (its vertices, indices, texture, clip
// and the render state the callbacks before it set) and by the box of pixels
// it can touch. A pixel outside the boxes of the commands whose keys changed
// is painted by the same commands in the same order as before, so it keeps
// its colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace kv {

// Framebuffer pixels, rows from the top; x1 and y1 are past the end.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const PixelBox&) const = default;
};
PixelBox intersect(const PixelBox& a, const PixelBox& b);
PixelBox bounding(const PixelBox& a, const PixelBox& b);
// The parts of `r` outside every one of `cuts`, never overlapping.
std::vector<PixelBox> outside(const PixelBox& r, const std::vector<PixelBox>& cuts);

// A set of pixels as rectangles that never overlap (a command drawn into two
// overlapping pieces would blend twice). Past `kMostRects` pieces it becomes
// their bounding box.
class PixelRegion {
 public:
  static constexpr std::size_t kMostRects = 48;
  void add(const PixelBox& r);
  const std::vector<PixelBox>& rects() const { return rects_; }
  long long area() const;

 private:
  std::vector<PixelBox> rects_;
};

class FrameDamage {
 public:
  // The changed pixels are drawn as their bounding box when they fill this
  // much of it, or come in more pieces than this.
  static constexpr long long kFillPercent = 85;
  static constexpr std::size_t kMostPieces = 16;
  struct Change {
    bool full = false;            // everything: nothing to compare with
    std::vector<PixelBox> rects;  // else these pixels, never overlapping
    bool none() const { return !full && rects.empty(); }
  };
  // Compares `d` with the frame compared before. `texture_state` changes
  // whenever a texture's pixels change under the same draw data (the stage's
  // glyph pages).
  Change compare(const ImDrawData& d, std::size_t texture_state);
  // The next frame is compared with nothing (the window's picture was lost,
  // the font atlas was replaced...).
  void forget() { last_valid_ = false; }
  // Cuts every command of `d` (the draw data just compared) to `rects`: a
  // command is drawn once in each rectangle its box meets and not at all
  // elsewhere; callbacks stay where they are.
  void limit_to(ImDrawData& d, const std::vector<PixelBox>& rects) const;

 private:
  struct Item {
    std::uint64_t key = 0;
    PixelBox box;
  };
  struct Frame {
    std::uint64_t key = 0;               // the window's size, scale, textures, lists
    std::vector<std::size_t> list_ends;  // where each list's items end
    std::vector<Item> items;             // one per draw command
  };
  void describe(const ImDrawData& d, std::size_t texture_state, Frame& out) const;
  Frame last_, current_;
  bool last_valid_ = false;
};

}  // namespace kv
