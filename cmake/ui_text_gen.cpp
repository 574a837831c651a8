// Build tool: writes a header holding every distinct non-ASCII character found
// in the given source files, so the font atlas can hold the glyphs of every UI
// string at every text size.
//   ui_text_gen <output header> <source files...>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: ui_text_gen <output> <sources...>\n";
    return 2;
  }
  std::set<std::string> chars;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t p = 0; p < s.size();) {
      auto b = static_cast<unsigned char>(s[p]);
      std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (n > 1 && p + n <= s.size()) chars.insert(s.substr(p, n));
      p += n;
    }
  }
  std::ostringstream out;
  out << "// Generated at build time: every non-ASCII character of the sources.\n#pragma once\n"
      << "inline constexpr const char kUiText[] = \"";
  for (const auto& c : chars)
    for (unsigned char ch : c) out << "\\x" << std::hex << static_cast<int>(ch) << std::dec;
  out << "\";\n";
  std::string text = out.str();
  std::ifstream old(argv[1], std::ios::binary);
  std::string prev((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (prev != text) std::ofstream(argv[1], std::ios::binary) << text;
  return 0;
}
