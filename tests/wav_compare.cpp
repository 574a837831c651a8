// Compares the WAV files of two "--wav" folders: the same files, the same
// header, and every 16-bit sample within a tolerance.
//   wav_compare <reference folder> <folder> <tolerance>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The whole file as bytes; a missing or unreadable file gives an empty string, which main reports
// as missing.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The offset of the "data" chunk's samples, or 0 when there is none.
std::size_t data_offset(const std::string& w, std::size_t& size) {
  // Chunks begin after the 12-byte RIFF header, each as a 4-byte id and a 32-bit little-endian
  // length.
  std::size_t at = 12;
  while (at + 8 <= w.size()) {
    const auto u32 = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(w[i])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(w[i + 1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(w[i + 2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(w[i + 3])) << 24;
    };
    const std::uint32_t len = u32(at + 4);
    if (w.compare(at, 4, "data") == 0) {
      size = len;
      return at + 8;
    }
    // Chunks are padded to an even length, so an odd one skips a byte more: a 9-byte chunk moves
    // at on by 18.
    at += 8 + len + (len & 1);
  }
  // No chunk starts before byte 12, so 0 can mark a file without a data chunk.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wav_compare <reference folder> <folder> <tolerance>\n");
    return 2;
  }
  const fs::path ref = argv[1], got = argv[2];
  const long tolerance = std::atol(argv[3]);
  int files = 0, bad = 0;
  // Only the reference folder's files are visited; files found only in the other folder go
  // unchecked.
  for (const auto& e : fs::directory_iterator(ref)) {
    if (e.path().extension() != ".wav") continue;
    ++files;
    const std::string name = e.path().filename().string();
    const std::string a = read(e.path()), b = read(got / name);
    std::size_t size_a = 0, size_b = 0;
    const std::size_t at_a = data_offset(a, size_a), at_b = data_offset(b, size_b);
    // The bytes before the samples must match exactly and each data chunk must fit in its file
    // before any sample is read.
    if (b.empty() || at_a == 0 || at_a != at_b || size_a != size_b ||
        a.compare(0, at_a, b, 0, at_b) != 0 || at_a + size_a > a.size() ||
        at_b + size_b > b.size()) {
      std::printf("%s: missing, or its header or length differs\n", name.c_str());
      ++bad;
      continue;
    }
    long worst = 0;
    // Samples are signed 16-bit little-endian pairs, and an odd last byte is skipped: bytes FF 7F
    // read 32767 and 00 80 read -32768.
    for (std::size_t i = 0; i + 1 < size_a; i += 2) {
      const auto sample = [](const std::string& w, std::size_t j) {
        return static_cast<long>(static_cast<std::int16_t>(static_cast<std::uint16_t>(
            static_cast<unsigned char>(w[j]) | static_cast<unsigned char>(w[j + 1]) << 8)));
      };
      worst = std::max(worst, std::labs(sample(a, at_a + i) - sample(b, at_b + i)));
    }
    std::printf("%s: %zu samples, largest difference %ld\n", name.c_str(), size_a / 2, worst);
    // A worst difference equal to the tolerance still passes.
    if (worst > tolerance) ++bad;
  }
  // A reference folder with no WAV files fails rather than passing with nothing compared.
  if (files == 0) {
    std::printf("no WAV files in %s\n", argv[1]);
    return 1;
  }
  std::printf("wav: %d passed, %d failed\n", files - bad, bad);
  return bad == 0 ? 0 : 1;
}
