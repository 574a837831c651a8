// Helpers every test program can use: a folder of its own under the system's
// temporary folder, and whole files read and written as bytes.
// Only the standard library and the platform layer: every test program links them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace kv::test_support {

// A fresh, empty folder removed with all it holds when the object goes. The
// name is `prefix`, the process id and a counter: tests run in parallel by
// ctest, and several folders in one test, never share one. A folder left by
// a crashed run under the same name is emptied first.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) {
    path_ = std::filesystem::temp_directory_path() /
            (prefix + std::to_string(native_platform().process_id()) + "-" +
             std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // A test may have taken the folder's permissions away to make writes fail;
    // give them back so that it can be removed, and never throw from here.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of `name` in the folder, `name` in the system's narrow encoding.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // The path of `name` in the folder, `name` taken as UTF-8 on every system.
  std::string u8file(const std::string& name) const {
    return (path_ / std::filesystem::u8path(name)).string();
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` as the whole file, replacing what it held.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifdef KV_TEST_DATA
// The path of a file in tests/data.
inline std::string test_data(const std::string& name) {
  return std::string(KV_TEST_DATA) + "/" + name;
}
#endif

}  // namespace kv::test_support
