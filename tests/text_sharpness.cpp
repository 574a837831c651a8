// Compares how sharp the text of two screenshots of the same window is, one
// at 96 DPI and one at a higher DPI: text drawn at the screen's own
// resolution has edges as narrow (in pixels) as at 96 DPI, while text drawn
// at 96 DPI and stretched, or placed between pixels, has wider ones.
//   text_sharpness <96 dpi png> <high dpi png> <x y w h in points> [crop prefix]
// The region (in points of the 96-DPI picture) should hold light text on a
// dark ground. Prints the mean edge width of each picture; fails when the
// high-DPI one is wider by more than a quarter pixel, or when the high-DPI
// picture scaled down differs from the 96-DPI one as another layout would. With a crop prefix, the
// two regions are written as <prefix>96.png and <prefix>high.png to look at.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<float> lum;  // 0..255
  std::vector<unsigned char> rgba;
};

bool load(const char* path, Picture& p) {
  int n = 0;
  unsigned char* px = stbi_load(path, &p.w, &p.h, &n, 4);
  if (!px) return false;
  p.rgba.assign(px, px + static_cast<std::size_t>(p.w) * p.h * 4);
  p.lum.resize(static_cast<std::size_t>(p.w) * p.h);
  for (std::size_t i = 0; i < p.lum.size(); ++i)
    p.lum[i] = 0.299f * px[i * 4] + 0.587f * px[i * 4 + 1] + 0.114f * px[i * 4 + 2];
  stbi_image_free(px);
  return true;
}

// Mean width in pixels of the rising and falling edges along the rows of the
// region: the pixels between 20 % and 80 % of each ramp that climbs at least
// half the region's contrast.
double edge_width(const Picture& p, int x0, int y0, int w, int h, int& ramps) {
  float lo = 255, hi = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      lo = std::min(lo, p.lum[y * p.w + x]);
      hi = std::max(hi, p.lum[y * p.w + x]);
    }
  const float need = (hi - lo) * 0.5f;
  double total = 0;
  ramps = 0;
  for (int y = y0; y < y0 + h; ++y) {
    const float* row = &p.lum[y * p.w];
    int x = x0;
    while (x < x0 + w - 1) {
      const int dir = row[x + 1] > row[x] ? 1 : row[x + 1] < row[x] ? -1 : 0;
      if (dir == 0) {
        ++x;
        continue;
      }
      int e = x;
      while (e < x0 + w - 1 && (row[e + 1] - row[e]) * dir > 0) ++e;
      const float a = row[x], b = row[e];
      if ((b - a) * dir >= need) {
        int mid = 0;
        for (int k = x; k <= e; ++k) {
          const float t = (row[k] - a) / (b - a);
          if (t > 0.2f && t < 0.8f) ++mid;
        }
        total += mid;
        ++ramps;
      }
      x = e;
    }
  }
  return ramps ? total / ramps : 0;
}

// Mean difference in luminance (0..255) between the low picture and the high
// one scaled down to it (each low pixel against the mean of the high pixels it
// covers): small when the window is laid out alike, only larger.
double layout_difference(const Picture& low, const Picture& high) {
  const double sx = static_cast<double>(high.w) / low.w, sy = static_cast<double>(high.h) / low.h;
  double total = 0;
  for (int y = 0; y < low.h; ++y)
    for (int x = 0; x < low.w; ++x) {
      const int x0 = static_cast<int>(x * sx),
                x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      const int y0 = static_cast<int>(y * sy),
                y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      double sum = 0;
      for (int v = y0; v < y1; ++v)
        for (int u = x0; u < x1; ++u) sum += high.lum[static_cast<std::size_t>(v) * high.w + u];
      total += std::abs(sum / ((x1 - x0) * (y1 - y0)) -
                        low.lum[static_cast<std::size_t>(y) * low.w + x]);
    }
  return total / (static_cast<double>(low.w) * low.h);
}

void crop(const Picture& p, int x0, int y0, int w, int h, const std::string& path) {
  std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    std::copy_n(&p.rgba[(static_cast<std::size_t>(y0 + y) * p.w + x0) * 4], w * 4, &out[y * w * 4]);
  stbi_write_png(path.c_str(), w, h, 4, out.data(), w * 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: text_sharpness <96 dpi png> <high dpi png> <x y w h> [crop prefix]\n");
    return 2;
  }
  Picture low, high;
  if (!load(argv[1], low) || !load(argv[2], high)) {
    std::fprintf(stderr, "text_sharpness: a picture cannot be read\n");
    return 2;
  }
  const double scale = static_cast<double>(high.w) / low.w;
  const int rx = std::atoi(argv[3]), ry = std::atoi(argv[4]), rw = std::atoi(argv[5]),
            rh = std::atoi(argv[6]);
  auto s = [&](int v) { return static_cast<int>(v * scale + 0.5); };
  if (rx < 0 || ry < 0 || rw <= 0 || rh <= 0 || rx + rw > low.w || ry + rh > low.h ||
      s(rx + rw) > high.w || s(ry + rh) > high.h) {
    std::fprintf(stderr, "text_sharpness: the region lies outside a picture\n");
    return 2;
  }
  int low_ramps = 0, high_ramps = 0;
  const double a = edge_width(low, rx, ry, rw, rh, low_ramps);
  const double b = edge_width(high, s(rx), s(ry), s(rw), s(rh), high_ramps);
  std::printf("text edge width: %.2f px at 96 DPI (%d edges), %.2f px at %.0f DPI (%d edges)\n", a,
              low_ramps, b, 96 * scale, high_ramps);
  const double layout = layout_difference(low, high);
  std::printf("layout difference: %.2f of 255\n", layout);
  if (argc == 8) {
    crop(low, rx, ry, rw, rh, std::string(argv[7]) + "96.png");
    crop(high, s(rx), s(ry), s(rw), s(rh), std::string(argv[7]) + "high.png");
  }
  if (low_ramps < 50 || high_ramps < 50) {
    std::fprintf(stderr, "text_sharpness: too little text in the region\n");
    return 1;
  }
  // The same window differs by about 2.5 (edges resampled); another scene over
  // it (a dialog) by 17 and more.
  if (layout > 8.0) {
    std::fprintf(stderr, "text_sharpness: the high-DPI window is laid out otherwise\n");
    return 1;
  }
  if (b > a + 0.25) {
    std::fprintf(stderr, "text_sharpness: the high-DPI text is blurred\n");
    return 1;
  }
  return 0;
}
