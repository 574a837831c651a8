// Writes the data file the frame benchmark (frame_bench.sh) starts from: the
// built-in lists, the first one holding N names (120 by default, the most
// cells the wheel shows), sound off. Usage: bench_frame_data <path> [N].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/data_file.h"
#include "model/model.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_frame_data <data file> [entries]\n", stderr);
    return 2;
  }
  const long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 120;
  kv::SaveData data = kv::default_save_data();
  std::string text;
  for (long i = 1; i <= n; ++i) {
    if (i > 1) text.push_back('\n');
    text += "參加者" + std::to_string(i);
  }
  data.lists.front().text = std::move(text);
  data.current = 0;
  data.muted = true;
  kv::Status s = kv::write_data_file(data, argv[1]);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.error().message.c_str());
    return 1;
  }
  return 0;
}
