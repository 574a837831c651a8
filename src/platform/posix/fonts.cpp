// System CJK fonts: the Noto Sans CJK collections where the common
// distributions install them (the Traditional Chinese face is face 3), and a
// Ming face for the ideographs of CJK Extension B and beyond that Noto lacks,
// and faces for the letters of other scripts.
#include "platform/posix/posix_platform.h"

namespace kv {

std::vector<std::string> PosixPlatform::cjk_font_files(bool bold) {
  const char* file = bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc";
  std::vector<std::string> out;
  for (const char* folder :
       {"/usr/share/fonts/opentype/noto/", "/usr/share/fonts/noto-cjk/",
        "/usr/share/fonts/google-noto-cjk/", "/usr/share/fonts/noto/", "/usr/local/share/fonts/"})
    out.push_back(std::string(folder) + file);
  return out;
}

std::vector<std::string> PosixPlatform::rare_font_files() {
  // Hanazono Mincho B (Debian's fonts-hanazono, 31 MB) covers Extensions B to
  // F whole; TW-Sung Ext-B (fonts-cns11643-sung, 67 MB) most of B to E;
  // BabelStone Han (51 MB) a third of B, with some of G.
  return {"/usr/share/fonts/truetype/hanazono/HanaMinB.ttf",
          "/usr/share/fonts/truetype/cns11643/TW-Sung-Ext-B-98_1.ttf",
          "/usr/share/fonts/truetype/babelstone/BabelStoneHan.ttf"};
}

std::vector<std::string> PosixPlatform::script_font_files() {
  // DejaVu Sans (fonts-dejavu-core) draws Latin with every accent, Greek,
  // Cyrillic, Vietnamese and most symbols; its mathematical face
  // (fonts-dejavu-extra) the mathematical letters (𝔘); Noto Sans where
  // DejaVu is not installed.
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
}

}  // namespace kv
