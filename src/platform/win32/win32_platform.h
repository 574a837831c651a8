// The Windows implementation of the platform services. Each group of services
// lives in its own file beside this one; this header also holds the text and
// error helpers they share.
#pragma once

#include <string>
#include <string_view>

#include "platform/base_platform.h"

namespace kv {

// The base services (kv_platform).
class Win32Platform : public BasePlatform {
 public:
  bool system_random(void* out, std::size_t n) override;
  bool second_random(void* out, std::size_t n) override;

  FileRead read_file(const std::string& path, std::uint64_t limit) override;
  Status write_file_flushed(const std::string& path, std::string_view bytes) override;
  Status write_new_file(const std::string& path, std::string_view bytes) override;
  Status replace_file(const std::string& from, const std::string& to) override;
  std::string link_target(const std::string& path) override;
  Status move_file(const std::string& from, const std::string& to) override;
  bool path_exists(const std::string& path) override;
  bool is_directory(const std::string& path) override;
  Status remove_file(const std::string& path) override;
  Status create_directory(const std::string& path) override;
  Status create_new_directory(const std::string& path) override;
  Result<std::vector<std::string>> list_directory(const std::string& path) override;
  Status remove_directory(const std::string& path) override;

  LocalTime local_time() override;
  std::optional<LocalTime> file_local_mtime(const std::string& path) override;

  std::uint32_t process_id() override;
  std::string executable_path() override;
  std::optional<std::string> env(const std::string& name) override;
  std::string app_data_folder() override;
  std::string temp_folder() override;
  std::vector<std::string> cjk_font_files(bool bold) override;
  std::vector<std::string> rare_font_files() override;
  std::vector<std::string> script_font_files() override;

  std::string cp950_to_utf8(std::string_view bytes) override;

  LockResult acquire_lock(const std::string& path) override;
};

// The interface services (kv_platform_ui), in audio.cpp, clipboard.cpp and dialogs.cpp.
class Win32InterfacePlatform final : public Win32Platform {
 public:
  Result<std::string> clipboard_text(std::size_t max_utf16_units) override;

  void message_box(const std::string& title, const std::string& text) override;
  BoxAnswer confirm_box(const std::string& title, const std::string& text) override;
  FileChoice open_file_dialog(const std::string& title,
                              const std::vector<FileFilter>& filters) override;
  FileChoice save_file_dialog(const std::string& title, const std::string& default_name,
                              const std::vector<FileFilter>& filters) override;

  void set_title_bar_colors(void* native_window, bool dark, std::uint32_t caption,
                            std::uint32_t text) override;

  std::unique_ptr<AudioOutput> open_audio_output(int sample_rate, int channels) override;
};

// UTF-8 to UTF-16 for the wide system calls; ill-formed bytes become U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);
// A system error code (GetLastError) as an Error with the system's message.
Error win_error(const std::string& what, unsigned long code);

// A function of a system DLL looked up by name (loading the DLL if need be),
// for calls that older Windows versions lack; null where there is none.
void* system_function(const wchar_t* dll, const char* name);
// Makes the process per-monitor DPI aware, as far as the system allows.
void declare_dpi_awareness();
// The window that a console's Ctrl+C, Ctrl+Break or closing asks to close, so
// that the run ends through its exit save rather than at once (see
// attach_console); null once the window's run is over.
void set_console_close_window(void* hwnd);

}  // namespace kv
