// The wheel's turning part kept as a finished picture (wheel_view.h,
// picture.h). At rest it is made at the wheel's angle, with the rim and its
// lamps, and drawn texel for pixel: the painted pixels. While the wheel
// spins, the picture of its cells and dividers, made at the landing angle, is
// drawn turned by the rotation still to go, filtered, on a polygon around the
// disc (a square would shade its transparent corners); the turn shrinks to
// nothing as the wheel stops, and at rest the picture is made anew with the
// names. A software renderer then shades the cells and dividers once a frame
// as one texture.
#include <array>
#include <cmath>
#include <numbers>

#include "stage/paint.h"
#include "stage/picture.h"
#include "stage/renderer_services.h"
#include "stage/wheel_view.h"

namespace kv {

namespace {

// Sides of the polygon the picture is drawn on.
constexpr unsigned kSides = 48;

// The lamps change over and the winner's cell blinks: every look is kept.
using Slots = PictureSlots<WheelPictureKey, kWheelPictureSlots>;
struct WheelPicture {
  PictureTexture texture;
  double made_at = 0.0;  // the wheel's rotation in the picture
};
Slots g_slots;                                            // the GUI thread's alone
std::array<WheelPicture, kWheelPictureSlots> g_pictures;  // likewise, one a slot

// Circumradius of the polygon whose sides touch the part's circle.
float polygon_radius(float radius) {
  return radius / std::cos(std::numbers::pi_v<float> / static_cast<float>(kSides));
}

bool make(WheelPicture& picture, const WheelTurningPart& part, float ps) {
  const float reach = polygon_radius(part.radius);
  const float x0 = std::floor((part.centre.x - reach) * ps);
  const float y0 = std::floor((part.centre.y - reach) * ps);
  const float x1 = std::ceil((part.centre.x + reach) * ps);
  const float y1 = std::ceil((part.centre.y + reach) * ps);
  // Unclipped: a spinning picture turns what lay outside the clip into view.
  ImDrawList list(ImGui::GetDrawListSharedData());
  begin_picture_list(list, ImVec4(x0 / ps, y0 / ps, x1 / ps, y1 / ps));
  part.paint(&list);
  picture.texture =
      render_picture(list, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0), ps, part.key.spinning);
  picture.made_at = part.key.rotation;
  return picture.texture.texture != 0;
}

void draw(ImDrawList* dl, const WheelPicture& picture, const WheelTurningPart& part, float ps) {
  const PictureTexture& pic = picture.texture;
  // Each corner samples the picture where it lies at the picture's angle.
  const auto turn = static_cast<float>(part.rotation - picture.made_at);
  const float back_c = std::cos(turn), back_s = std::sin(turn);
  const ImVec2 c = part.centre;
  // A ring of quads between two polygons, each corner sampling the picture
  // where it lies at the picture's angle.
  auto ring = [&](float outer, float inner) {
    dl->PrimReserve(6 * kSides, 2 * kSides);
    const auto first = static_cast<unsigned>(dl->_VtxCurrentIdx);
    for (unsigned k = 0; k < kSides; ++k) {
      const unsigned o = first + 2 * k, n = first + 2 * ((k + 1) % kSides);
      for (unsigned i : {o, o + 1, n + 1, o, n + 1, n}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(i));
    }
    for (unsigned k = 0; k < kSides; ++k) {
      const float a =
          2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(kSides);
      for (float radius : {outer, inner}) {
        const float dx = radius * std::cos(a), dy = radius * std::sin(a);
        const float sx = c.x + dx * back_c + dy * back_s, sy = c.y - dx * back_s + dy * back_c;
        // The renderer's rows run from the bottom of the texture up.
        const ImVec2 uv((sx * ps - static_cast<float>(pic.x0)) / static_cast<float>(pic.w),
                        1.0f - (sy * ps - static_cast<float>(pic.y0)) / static_cast<float>(pic.h));
        dl->PrimWriteVtx(ImVec2(c.x + dx, c.y + dy), uv, IM_COL32_WHITE);
      }
    }
  };
  // From a polygon inside the hole (the hub covers the middle) to one inside
  // the solid disc, written without blending (a third less work for a
  // software renderer), then blended out to a polygon around the part.
  begin_picture_draw(dl, pic);
  if (part.solid > part.hole) {
    dl->AddCallback(stop_blending, nullptr);
    ring(part.solid, part.hole);
    dl->AddCallback(restart_blending, nullptr);
    ring(polygon_radius(part.radius), part.solid);
  } else {
    ring(polygon_radius(part.radius), part.hole);
  }
  end_picture_draw(dl);
}

bool paint_wheel_picture(ImDrawList* dl, const WheelTurningPart& part) {
  if (!dl || !ImGui::GetCurrentContext() || !part.paint) return false;
  const float ps = part.key.pixel_scale;
  if (!(ps > 0.0f) || ps != ImGui::GetIO().DisplayFramebufferScale.y) return false;
  const Slots::Next next = g_slots.next(part.key, ImGui::GetFrameCount());
  WheelPicture& picture = g_pictures[next.slot];
  switch (next.step) {
    case Slots::Step::Paint:
      drop_picture(picture.texture);
      return false;
    case Slots::Step::Make: {
      const bool made = make(picture, part, ps);
      g_slots.made(next.slot, made);
      if (!made) return false;
      break;
    }
    case Slots::Step::Draw:
      break;
  }
  draw(dl, picture, part, ps);
  return true;
}

}  // namespace

bool start_wheel_pictures(RendererServices& services) {
  const bool ready = picture_framebuffer_ready();
  if (ready) services.wheel_picture_painter = paint_wheel_picture;
  return ready;
}

void stop_wheel_pictures() {
  for (WheelPicture& p : g_pictures) drop_picture(p.texture);
  g_pictures = {};
  g_slots.forget();
}

}  // namespace kv
