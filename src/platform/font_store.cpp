#include "platform/font_store.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "platform/platform.h"

namespace kv {

namespace {

// Font files are large (20 MB); no sane font is larger than this.
constexpr std::uint64_t kMaxFontBytes = 256ull << 20;

// Never destroyed: a font may still be released by a static at exit.
struct Store {
  std::mutex mutex;
  std::condition_variable read_done;
  std::map<std::string, std::weak_ptr<const std::string_view>> files;
  std::set<std::string> reading;
  std::set<const void*> live;  // data() of every file held
};

Store& store() {
  static auto* s = new Store;
  return *s;
}

// The file's bytes as the store hands them out; the store lists them once
// the caller has the lock (made before it: a failed allocation here runs the
// deleter, which takes the lock).
std::shared_ptr<const std::string_view> held_bytes(std::shared_ptr<const std::string_view> file,
                                                   const std::string& path) {
  const std::string_view* view = file.get();
  return std::shared_ptr<const std::string_view>(
      view, [file = std::move(file), path](const std::string_view* v) mutable {
        {
          Store& s = store();
          std::lock_guard<std::mutex> lock(s.mutex);
          s.live.erase(v->data());
          auto it = s.files.find(path);
          if (it != s.files.end() && it->second.expired()) s.files.erase(it);
        }
        file.reset();  // unmapped outside the lock
      });
}

}  // namespace

std::vector<std::string> font_candidates(FontRole role) {
  switch (role) {
    case FontRole::Regular:
      return platform().cjk_font_files(false);
    case FontRole::Bold:
      return platform().cjk_font_files(true);
    case FontRole::Rare:
      break;
    case FontRole::Script:
      return platform().script_font_files();
  }
  return platform().rare_font_files();
}

int font_face_index(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const bool noto = name.rfind("NotoSansCJK", 0) == 0 || name.rfind("NotoSerifCJK", 0) == 0;
  const bool ttc = name.size() > 4 && name.compare(name.size() - 4, 4, ".ttc") == 0;
  return noto && ttc ? 3 : 0;
}

FontFile shared_font_file(const std::string& path) {
  Store& s = store();
  FontFile out;
  out.face = font_face_index(path);
  std::unique_lock<std::mutex> lock(s.mutex);
  s.read_done.wait(lock, [&] { return !s.reading.count(path); });
  if (auto it = s.files.find(path); it != s.files.end())
    if ((out.bytes = it->second.lock())) return out;
  // Read without the lock: the other files stay at hand meanwhile.
  s.reading.insert(path);
  lock.unlock();
  try {
    if (auto file = platform().view_file(path, kMaxFontBytes))
      out.bytes = held_bytes(std::move(file), path);
  } catch (...) {
    lock.lock();
    s.reading.erase(path);
    s.read_done.notify_all();
    throw;
  }
  lock.lock();
  s.reading.erase(path);
  s.read_done.notify_all();
  if (out.bytes) {
    try {
      s.live.insert(out.bytes->data());
      s.files[path] = out.bytes;
    } catch (...) {
      s.live.erase(out.bytes->data());
      lock.unlock();  // the bytes' deleter takes the lock
      throw;
    }
  }
  return out;
}

std::shared_ptr<const std::string_view> font_bytes(std::string bytes) {
  struct Held {
    std::string bytes;
    std::string_view view;
  };
  auto held = std::make_shared<Held>();
  held->bytes = std::move(bytes);
  held->view = held->bytes;
  return std::shared_ptr<const std::string_view>(held, &held->view);
}

FontFile system_font(FontRole role) {
  for (const std::string& path : font_candidates(role)) {
    FontFile f = shared_font_file(path);
    if (f.bytes) return f;
  }
  return {};
}

std::vector<FontFile> system_fonts(FontRole role) {
  std::vector<FontFile> out;
  for (const std::string& path : font_candidates(role))
    if (FontFile f = shared_font_file(path); f.bytes) out.push_back(std::move(f));
  return out;
}

bool is_shared_font_bytes(const void* p) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live.count(p) != 0;
}

}  // namespace kv
