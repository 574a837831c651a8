// Checks frames of a wheel spin taken from the finished pictures against the
// same frames painted directly (KV_PAINT_DIRECT=1), in runs whose draws come
// out the same (fixed_random.cpp), so both show the wheel at one angle.
//   shot_spin_check sharp <direct.png> <pictures.png>
//     The names are as sharp in the pictures as painted directly: the mean
//     edge strength (luminance gradient) in the names' boxes (pixels within
//     2 of a pixel of a name's colour in the direct frame, between the
//     names' inner and outer radius) within 10 %. Two frames the same mean
//     the pictures were not drawn at all: that fails too.
//   shot_spin_check step <pictures before> <pictures after> <direct before> <direct after>
//     Two following frames differ no more in the pictures than painted
//     directly, where only the motion and the show's own changes (lights,
//     hub label, blink) make them differ: in no tile of 32 x 32 pixels by
//     more than 2 per channel on average beyond the direct frames' change.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stb_image_read.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
  }
  float lum(int x, int y) const {
    const unsigned char* p = at(x, y);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
};

bool load(const char* path, Picture& p) {
  int n = 0;
  unsigned char* px = stbi_load(path, &p.w, &p.h, &n, 4);
  if (!px) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  p.rgba.assign(px, px + static_cast<std::size_t>(p.w) * p.h * 4);
  stbi_image_free(px);
  return true;
}

// The names' two colours on the wheel: cream on the dark cells, deep red on
// the light ones. The cells' own fills and the lamps lie further away than
// this distance.
constexpr int kNameColours[2][3] = {{255, 241, 214}, {92, 10, 16}};
constexpr float kNameColourDistance = 6.0f;
// The names' edges may be this much weaker or stronger from the pictures.
constexpr double kSharpnessShare = 0.10;

float distance(const unsigned char* c, const int (&to)[3]) {
  return std::hypot(std::hypot(static_cast<float>(c[0] - to[0]), static_cast<float>(c[1] - to[1])),
                    static_cast<float>(c[2] - to[2]));
}

// The wheel: its hub's red disc (0.175 r) about the centre, then the gold ring
// round it.
struct Wheel {
  float cx = 0, cy = 0, r = 0;
};
constexpr int kHubRed[3] = {196, 20, 36};
constexpr int kGold[3] = {246, 196, 69};

bool find_wheel(const Picture& p, Wheel& wheel) {
  std::vector<int> xs, ys;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (distance(p.at(x, y), kHubRed) <= 3.0f) xs.push_back(x), ys.push_back(y);
  if (xs.size() < 100) return false;
  std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
  std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
  const int cx = xs[xs.size() / 2], cy = ys[ys.size() / 2];
  for (int x = cx; x < p.w; ++x)
    if (distance(p.at(x, cy), kGold) <= 30.0f) {
      wheel = {static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(x - cx) / 0.175f};
      return true;
    }
  return false;
}

// Pixels within 2 of a pixel of a name's colour, between the names' inner
// and outer radius.
std::vector<char> name_boxes(const Picture& p, const Wheel& wheel) {
  std::vector<char> ink(static_cast<std::size_t>(p.w) * p.h, 0), box(ink.size(), 0);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const float d =
          std::hypot(static_cast<float>(x) - wheel.cx, static_cast<float>(y) - wheel.cy);
      if (d < 0.25f * wheel.r || d > 0.935f * wheel.r) continue;
      const unsigned char* c = p.at(x, y);
      for (const auto& n : kNameColours)
        if (distance(c, n) <= kNameColourDistance) ink[static_cast<std::size_t>(y) * p.w + x] = 1;
    }
  constexpr int kReach = 2;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (!ink[static_cast<std::size_t>(y) * p.w + x]) continue;
      for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u >= 1 && v >= 1 && u < p.w - 1 && v < p.h - 1)
            box[static_cast<std::size_t>(v) * p.w + u] = 1;
        }
    }
  return box;
}

double edge_strength(const Picture& p, const std::vector<char>& box, long& pixels) {
  double total = 0.0;
  pixels = 0;
  for (int y = 1; y < p.h - 1; ++y)
    for (int x = 1; x < p.w - 1; ++x) {
      if (!box[static_cast<std::size_t>(y) * p.w + x]) continue;
      const float gx = (p.lum(x + 1, y) - p.lum(x - 1, y)) / 2.0f;
      const float gy = (p.lum(x, y + 1) - p.lum(x, y - 1)) / 2.0f;
      total += std::hypot(gx, gy);
      ++pixels;
    }
  return pixels ? total / static_cast<double>(pixels) : 0.0;
}

int sharp(const char* direct_path, const char* pictures_path) {
  Picture direct, pictures;
  if (!load(direct_path, direct) || !load(pictures_path, pictures)) return 1;
  if (direct.w != pictures.w || direct.h != pictures.h) {
    std::fprintf(stderr, "sizes differ\n");
    return 1;
  }
  Wheel wheel;
  if (!find_wheel(direct, wheel)) {
    std::fprintf(stderr, "%s: no wheel found\n", direct_path);
    return 1;
  }
  const std::vector<char> box = name_boxes(direct, wheel);
  long n = 0;
  const double d = edge_strength(direct, box, n);
  const double p = edge_strength(pictures, box, n);
  std::printf(
      "%s: edge strength in %ld pixels of the names' boxes: direct %.2f, pictures %.2f "
      "(%.0f %%)\n",
      pictures_path, n, d, p, d > 0 ? 100.0 * p / d : 0.0);
  // The turned picture's cells differ from painted ones by their filtering:
  // identical frames mean no picture was drawn, and nothing was compared.
  if (direct.rgba == pictures.rgba) {
    std::fprintf(stderr, "the frames are the same: the pictures were not drawn\n");
    return 1;
  }
  if (n < 1000) {
    std::fprintf(stderr, "too few name pixels: is the wheel there?\n");
    return 1;
  }
  if (std::abs(p - d) > kSharpnessShare * d) {
    std::fprintf(stderr, "the names' sharpness differs by more than %.0f %%\n",
                 100.0 * kSharpnessShare);
    return 1;
  }
  return 0;
}

constexpr int kTile = 32;
// Rounding of a picture against painting: a few levels on a few pixels.
constexpr double kTileMargin = 2.0;

// Mean absolute change per channel of each tile between two frames.
std::vector<double> tile_changes(const Picture& a, const Picture& b, int tx, int ty) {
  std::vector<double> out(static_cast<std::size_t>(tx) * ty, 0.0);
  for (int j = 0; j < ty; ++j)
    for (int i = 0; i < tx; ++i) {
      double sum = 0.0;
      int count = 0;
      for (int y = j * kTile; y < std::min(a.h, (j + 1) * kTile); ++y)
        for (int x = i * kTile; x < std::min(a.w, (i + 1) * kTile); ++x) {
          for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
          count += 3;
        }
      out[static_cast<std::size_t>(j) * tx + i] = count ? sum / count : 0.0;
    }
  return out;
}

int step(char** paths) {
  Picture p[4];
  for (int k = 0; k < 4; ++k)
    if (!load(paths[k], p[k])) return 1;
  for (int k = 1; k < 4; ++k)
    if (p[k].w != p[0].w || p[k].h != p[0].h) {
      std::fprintf(stderr, "sizes differ\n");
      return 1;
    }
  const int tx = (p[0].w + kTile - 1) / kTile, ty = (p[0].h + kTile - 1) / kTile;
  const std::vector<double> pictures = tile_changes(p[0], p[1], tx, ty);
  const std::vector<double> direct = tile_changes(p[2], p[3], tx, ty);
  double worst = -1e9, mean_p = 0.0, mean_d = 0.0;
  int worst_tile = 0;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    mean_p += pictures[k] / static_cast<double>(pictures.size());
    mean_d += direct[k] / static_cast<double>(pictures.size());
    if (pictures[k] - direct[k] > worst) {
      worst = pictures[k] - direct[k];
      worst_tile = static_cast<int>(k);
    }
  }
  std::printf("%s -> %s: mean change pictures %.3f, direct %.3f; worst tile (%d, %d) %.2f beyond\n",
              paths[0], paths[1], mean_p, mean_d, worst_tile % tx * kTile, worst_tile / tx * kTile,
              worst);
  if (worst > kTileMargin) {
    std::fprintf(stderr, "a tile changes by more than the motion explains\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "sharp") == 0) return sharp(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "step") == 0) return step(argv + 2);
  std::fprintf(stderr,
               "usage: shot_spin_check sharp <direct> <pictures>\n"
               "       shot_spin_check step <pictures before> <pictures after> <direct before> "
               "<direct after>\n");
  return 2;
}
