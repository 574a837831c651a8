// The main of a fuzz target in the normal build: runs the target over every
// file named on the command line and every file under each folder named, so
// that the tests replay the seed corpus and the regression inputs without
// libFuzzer. With "--mutants N" it also runs about N damaged copies of each
// input (the tests' own mutation helper), a cheap stand-in for fuzzing; the
// paths after "--optional" may be missing (a target without kept crashes).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "mutation.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(std::string_view bytes) {
  // A copy of exactly the input's size, so that a read past its end is caught
  // by the sanitizers as it would be under libFuzzer.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mutants = 0;
  bool optional = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mutants" && i + 1 < argc) {
      mutants = std::strtoul(argv[++i], nullptr, 10);
      continue;
    }
    if (arg == "--optional") {
      optional = true;
      continue;
    }
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::recursive_directory_iterator(arg))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(arg, ec)) {
      files.emplace_back(arg);
    } else if (!optional) {
      std::fprintf(stderr, "no such file or folder: %s\n", arg.c_str());
      return 2;
    }
  }

  std::size_t runs = 0;
  for (const fs::path& file : files) {
    const std::string bytes = read_file(file);
    std::fprintf(stderr, "%s (%zu bytes)\n", file.string().c_str(), bytes.size());
    std::fflush(stderr);
    run(bytes);
    ++runs;
    if (mutants > 0) {
      kv::testing::for_each_mutant(bytes, kv::testing::spread_mutations(bytes.size(), mutants / 2),
                                   [&](std::string_view m, const std::string&) {
                                     run(m);
                                     ++runs;
                                   });
    }
  }
  std::printf("%zu files, %zu runs\n", files.size(), runs);
  return files.empty() ? 1 : 0;
}
