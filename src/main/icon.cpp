// The icon. Sections: the picture; the icon file.
#include "main/icon.h"

#include <cmath>

namespace kv {

// ---- the picture ----
std::vector<std::uint8_t> make_icon(int size) {
  struct C {
    int r, g, b;
  };
  constexpr C dark_red{142, 14, 28}, red{216, 30, 44}, gold{246, 196, 69}, orange{238, 122, 42},
      cream{255, 241, 214};
  constexpr C sectors[4] = {red, gold, orange, cream};
  if (size <= 0) return {};
  // The picture lives on [-1, 1]²; each pixel is the mean of 4 × 4 samples.
  const float half = static_cast<float>(size) / 2.0f;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum_r = 0, sum_g = 0, sum_b = 0, count = 0;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          float u = (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * 0.25f - half) / half;
          float v = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * 0.25f - half) / half;
          const C* c = nullptr;
          float t = 2.0f * (v + 1.0f);
          bool pointer = false;
          if (t >= 0.0f && t <= 1.0f) {
            float w = (1.0f - t) * 0.24f;
            if (std::fabs(u) <= w + 0.01f) {
              pointer = true;
              c = (t > 0.1f && std::fabs(u) <= w - 0.05f) ? &cream : &dark_red;
            }
          }
          if (!pointer) {
            float dv = v - 0.08f;
            float d = std::sqrt(u * u + dv * dv);
            if (d > 0.9f) {
              c = nullptr;
            } else if (d > 0.86f) {
              c = &dark_red;
            } else if (d > 0.72f) {
              c = &gold;
            } else if (d < 0.13f) {
              c = &dark_red;
            } else if (d < 0.2f) {
              c = &gold;
            } else {
              float a = std::atan2(dv, u);
              float s = a / (2.0f * 3.14159265358979f) + 1.0f + 0.0625f;
              s -= std::floor(s);
              int k = static_cast<int>(s * 8.0f);
              c = &sectors[k % 4];
            }
          }
          if (c) {
            sum_r += c->r;
            sum_g += c->g;
            sum_b += c->b;
            ++count;
          }
        }
      }
      std::uint8_t* px = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      if (count > 0) {
        px[0] = static_cast<std::uint8_t>(sum_r / count);
        px[1] = static_cast<std::uint8_t>(sum_g / count);
        px[2] = static_cast<std::uint8_t>(sum_b / count);
        px[3] = static_cast<std::uint8_t>(255 * count / 16);
      }
    }
  }
  return out;
}

// ---- the icon file ----
namespace {

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One image as the system's icon resources hold it: a bitmap header of twice
// the height (colour rows, then the mask rows), the BGRA rows from the bottom,
// and a 1-bit mask, its rows padded to 32 bits, set where the pixel is fully
// transparent (for the systems that draw icons without alpha).
std::string icon_image(int size) {
  const std::vector<std::uint8_t> rgba = make_icon(size);
  std::string out;
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(size * 2));
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // BI_RGB
  put32(out, static_cast<std::uint32_t>(size * size * 4));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[3]);
    }
  }
  const int row_bytes = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(row_bytes), '\0');
    for (int x = 0; x < size; ++x)
      if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    out += row;
  }
  return out;
}

}  // namespace

std::string icon_file(const std::vector<int>& sizes) {
  std::vector<std::string> images;
  for (int size : sizes) images.push_back(size >= 1 && size <= 256 ? icon_image(size) : "");
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(sizes.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const unsigned dim = static_cast<unsigned>(sizes[i]) & 0xFF;  // 256 is written as 0
    out += static_cast<char>(dim);
    out += static_cast<char>(dim);
    out += '\0';  // no palette
    out += '\0';
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) out += image;
  return out;
}

}  // namespace kv
