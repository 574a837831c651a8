/*
 * Routes every platform call to an installed implementation and supplies the base interface
 * services for builds without a window system. platform() tries the test override first, then the
 * native pointer, then base_platform(). Each pointer is an atomic set with release stores and read
 * with acquire loads, so a thread reaching an implementation through it sees that implementation
 * fully built. view_file's default reads the file whole, and the two path helpers carry UTF-8
 * names through std::filesystem.
 */
#include "platform/platform.h"

#include <atomic>
#include <cstdio>

#include "platform/base_platform.h"

namespace kv {

namespace {
std::atomic<Platform*> g_override{nullptr};
std::atomic<Platform*> g_native{nullptr};
std::atomic<void*> g_main_window{nullptr};
}  // namespace

void set_main_window(void* native_window) {
  g_main_window.store(native_window, std::memory_order_release);
}

void* main_window() { return g_main_window.load(std::memory_order_acquire); }

std::shared_ptr<const std::string_view> Platform::view_file(const std::string& path,
                                                            std::uint64_t limit) {
  FileRead r = read_file(path, limit);
  if (!r.ok) return nullptr;
  struct Held {
    std::string bytes;
    std::string_view view;
  };
  auto held = std::make_shared<Held>();
  held->bytes = std::move(r.bytes);
  held->view = held->bytes;
  // The aliasing constructor points at the view but owns the whole Held, so the string lives as
  // long as any copy of the pointer does.
  return std::shared_ptr<const std::string_view>(held, &held->view);
}

Platform& platform() {
  Platform* p = g_override.load(std::memory_order_acquire);
  return p ? *p : native_platform();
}

void set_platform(Platform* p) { g_override.store(p, std::memory_order_release); }

Platform& native_platform() {
  Platform* p = g_native.load(std::memory_order_acquire);
  // With no native implementation installed, calls reach base_platform(), never a null pointer.
  return p ? *p : base_platform();
}

void set_native_platform(Platform* p) { g_native.store(p, std::memory_order_release); }

// ---- The interface services without a window system ----

Result<std::string> BasePlatform::clipboard_text(std::size_t) {
  return Error{"剪貼簿無法使用：沒有視窗系統", 0};
}

void BasePlatform::message_box(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

BoxAnswer BasePlatform::confirm_box(const std::string&, const std::string&) {
  // NotShown rather than No, so a caller can tell that the user was never asked.
  return BoxAnswer::NotShown;
}

FileChoice BasePlatform::open_file_dialog(const std::string&, const std::vector<FileFilter>&) {
  return Error{"沒有可以顯示檔案對話框的螢幕", 0};
}

FileChoice BasePlatform::save_file_dialog(const std::string&, const std::string&,
                                          const std::vector<FileFilter>&) {
  return Error{"沒有可以顯示檔案對話框的螢幕", 0};
}

void BasePlatform::set_title_bar_colors(void*, bool, std::uint32_t, std::uint32_t) {}

std::unique_ptr<AudioOutput> BasePlatform::open_audio_output(int, int) { return nullptr; }

std::filesystem::path path_from_utf8(std::string_view utf8) {
  // char8_t text is UTF-8 on every system.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kv
