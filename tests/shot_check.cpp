// Checks a screenshot PNG: its size, and that it is a picture rather than one
// flat colour.
//   shot_check <png> <min width> <min height>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: shot_check <png> <min width> <min height>\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 4);
  if (!px) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  int ok = 0;
  if (w < std::atoi(argv[2]) || h < std::atoi(argv[3])) {
    std::fprintf(stderr, "%s: %dx%d is smaller than %sx%s\n", argv[1], w, h, argv[2], argv[3]);
    ok = 1;
  }
  std::set<unsigned> colours;
  for (long i = 0; i < static_cast<long>(w) * h && colours.size() < 16; i += 97) {
    const unsigned char* p = px + i * 4;
    colours.insert(p[0] | p[1] << 8 | p[2] << 16);
  }
  if (colours.size() < 4) {
    std::fprintf(stderr, "%s: only %zu colours: a flat picture\n", argv[1], colours.size());
    ok = 1;
  }
  stbi_image_free(px);
  if (ok == 0) std::printf("%s: %dx%d, picture ok\n", argv[1], w, h);
  return ok;
}
