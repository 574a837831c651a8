// System CJK fonts: the Noto Sans CJK collections where the common
// distributions install them. The Traditional Chinese face is face 3.
#include "platform/posix/posix_platform.h"

namespace kv {

std::vector<std::string> PosixPlatform::cjk_font_files(bool bold) {
  const char* file = bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc";
  std::vector<std::string> out;
  for (const char* folder : {"/usr/share/fonts/opentype/noto/", "/usr/share/fonts/noto-cjk/",
                             "/usr/share/fonts/google-noto-cjk/", "/usr/share/fonts/noto/",
                             "/usr/local/share/fonts/"})
    out.push_back(std::string(folder) + file);
  return out;
}

}  // namespace kv
