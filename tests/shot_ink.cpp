// Counts the ink of text in a box of a screenshot: the pixels that differ
// clearly from the box's most common colour (its ground).
//   shot_ink <png> <x0> <y0> <x1> <y1>     prints the count
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "stb_image_read.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: shot_ink <png> <x0> <y0> <x1> <y1>\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 4);
  if (!px) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  const int x0 = std::max(0, std::atoi(argv[2])), y0 = std::max(0, std::atoi(argv[3]));
  const int x1 = std::min(w, std::atoi(argv[4])), y1 = std::min(h, std::atoi(argv[5]));
  auto at = [&](int x, int y) { return px + (static_cast<long>(y) * w + x) * 4; };
  std::map<unsigned, long> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = at(x, y);
      ++counts[p[0] | p[1] << 8 | p[2] << 16];
    }
  unsigned ground = 0;
  long most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      most = count;
      ground = colour;
    }
  long ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = at(x, y);
      const int d = std::abs(p[0] - static_cast<int>(ground & 0xFF)) +
                    std::abs(p[1] - static_cast<int>(ground >> 8 & 0xFF)) +
                    std::abs(p[2] - static_cast<int>(ground >> 16 & 0xFF));
      ink += d > 120;
    }
  stbi_image_free(px);
  std::printf("%ld\n", ink);
  return 0;
}
