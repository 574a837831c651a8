// Checks a screenshot PNG: its size, and either that it matches a golden picture
// within a small tolerance (idle scenes come out the same from run to run), or
// that it is all but the same as the same scene painted another way (`--same`),
// or, for scenes with random content, that it is a picture rather than one
// flat colour.
//   shot_check <png> <min width> <min height> [--golden <golden.png> | --same <other.png>]
// A mismatch prints how many pixels differ and the box that holds them, and
// writes <png>.diff.png with the differing pixels in magenta over a faded copy.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// llvmpipe releases round a few edge pixels differently; a channel may move by
// this much before the pixel counts as changed.
constexpr int kChannelTolerance = 24;
// and this share of the pixels may change before the pictures differ.
constexpr double kChangedShare = 0.001;

// One scene painted two ways in one run of the renderer: where shapes land on
// another grid of coordinates, a soft edge may round by a step or two, and a
// pixel whose centre lies on the edge between two flat shapes may fall to
// either side.
constexpr int kSameChannelTolerance = 3;
constexpr long kSameEdgePixels = 16;

struct Tolerance {
  int channel = kChannelTolerance;
  long pixels = 0;
};

struct Image {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  ~Image() { stbi_image_free(px); }
  bool load(const char* path) {
    int n = 0;
    px = stbi_load(path, &w, &h, &n, 4);
    return px != nullptr;
  }
};

bool flat_picture(const Image& img) {
  std::set<unsigned> colours;
  for (long i = 0; i < static_cast<long>(img.w) * img.h && colours.size() < 16; i += 97) {
    const unsigned char* p = img.px + i * 4;
    colours.insert(p[0] | p[1] << 8 | p[2] << 16);
  }
  if (colours.size() < 4) {
    std::fprintf(stderr, "only %zu colours: a flat picture\n", colours.size());
    return true;
  }
  return false;
}

// 0 when the pictures match within the tolerance.
int compare_with_golden(const char* path, const Image& img, const char* golden_path,
                        Tolerance tolerance) {
  Image golden;
  if (!golden.load(golden_path)) {
    std::fprintf(stderr, "%s: golden picture %s is not a readable PNG\n", path, golden_path);
    return 1;
  }
  if (golden.w != img.w || golden.h != img.h) {
    std::fprintf(stderr, "%s: %dx%d, but the golden picture %s is %dx%d\n", path, img.w, img.h,
                 golden_path, golden.w, golden.h);
    return 1;
  }
  long changed = 0;
  int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1, worst = 0;
  std::vector<unsigned char> diff(static_cast<size_t>(img.w) * img.h * 4);
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const size_t o = (static_cast<size_t>(y) * img.w + x) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(img.px[o + c] - golden.px[o + c]));
      worst = std::max(worst, d);
      const bool off = d > tolerance.channel;
      for (int c = 0; c < 3; ++c)
        diff[o + c] = off ? (c == 1 ? 0 : 255) : static_cast<unsigned char>(golden.px[o + c] / 4);
      diff[o + 3] = 255;
      if (!off) continue;
      ++changed;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  const long allowed = tolerance.pixels;
  if (changed <= allowed) {
    std::printf("%s: matches %s (%ld pixels past the tolerance, largest channel change %d)\n", path,
                golden_path, changed, worst);
    return 0;
  }
  const std::string diff_path = std::string(path) + ".diff.png";
  stbi_write_png(diff_path.c_str(), img.w, img.h, 4, diff.data(), img.w * 4);
  std::fprintf(stderr,
               "%s: differs from %s in %ld pixels (at most %ld may), within x %d..%d, y %d..%d; "
               "see %s\n",
               path, golden_path, changed, allowed, x0, x1, y0, y1, diff_path.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* golden = nullptr;
  bool same = false;
  if (argc == 6 && (std::strcmp(argv[4], "--golden") == 0 || std::strcmp(argv[4], "--same") == 0)) {
    golden = argv[5];
    same = argv[4][2] == 's';
  } else if (argc != 4) {
    std::fprintf(stderr,
                 "usage: shot_check <png> <min width> <min height> [--golden <png> | --same "
                 "<png>]\n");
    return 2;
  }
  Image img;
  if (!img.load(argv[1])) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  if (img.w < std::atoi(argv[2]) || img.h < std::atoi(argv[3])) {
    std::fprintf(stderr, "%s: %dx%d is smaller than %sx%s\n", argv[1], img.w, img.h, argv[2],
                 argv[3]);
    return 1;
  }
  if (same)
    return compare_with_golden(argv[1], img, golden,
                               Tolerance{kSameChannelTolerance, kSameEdgePixels});
  if (golden)
    return compare_with_golden(
        argv[1], img, golden,
        Tolerance{kChannelTolerance, static_cast<long>(kChangedShare * img.w * img.h)});
  if (flat_picture(img)) {
    std::fprintf(stderr, "%s: not a picture\n", argv[1]);
    return 1;
  }
  std::printf("%s: %dx%d, picture ok\n", argv[1], img.w, img.h);
  return 0;
}
