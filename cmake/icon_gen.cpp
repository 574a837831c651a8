// Build tool: writes the program's icon, drawn by the same code as the window
// icon, as a Windows icon file for the .exe's resources.
//   icon_gen <output .ico>
#include <fstream>
#include <iostream>

#include "main/icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: icon_gen <output.ico>\n";
    return 2;
  }
  const std::string bytes = kv::icon_file({16, 32, 48, 64});
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "icon_gen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
