// The POSIX (Linux) implementation of the platform services. Each group of
// services lives in its own file beside this one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base_platform.h"

namespace kv {

// The base services (kv_platform).
class PosixPlatform : public BasePlatform {
 public:
  bool system_random(void* out, std::size_t n) override;
  bool second_random(void* out, std::size_t n) override;

  FileRead read_file(const std::string& path, std::uint64_t limit) override;
  std::shared_ptr<const std::string_view> view_file(const std::string& path,
                                                    std::uint64_t limit) override;
  void trim_memory() override;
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

// How a child program ended: its exit status and what it wrote on its
// standard output and standard error.
struct ChildEnd {
  int status = 0;
  std::string output;
  std::string errors;
};

// Runs zenity with `args` (an argv array, never through a shell) and waits for
// it to end. An error when it could not be run: code ENOENT when it is not
// installed, 0 when there is no display or it did not end by itself.
using ZenityRunner = std::function<Result<ChildEnd>(const std::vector<std::string>& args)>;
Result<ChildEnd> run_zenity(const std::vector<std::string>& args);

// The interface services (kv_platform_ui), in audio.cpp, clipboard.cpp and
// dialogs.cpp. Boxes and file dialogs are zenity's, run through `zenity`
// (tests put in a fake).
class PosixInterfacePlatform : public PosixPlatform {
 public:
  explicit PosixInterfacePlatform(ZenityRunner zenity = run_zenity) : zenity_(std::move(zenity)) {}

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

 private:
  ZenityRunner zenity_;
  std::string last_folder_;  // of the last file chosen in a dialog; the next save starts there
};

// The interface services as the program installs them (modal_input.cpp): each
// box and dialog above, and then the input that reached the main window while
// it was open is dropped.
class PosixDesktopPlatform final : public PosixInterfacePlatform {
 public:
  void message_box(const std::string& title, const std::string& text) override;
  BoxAnswer confirm_box(const std::string& title, const std::string& text) override;
  FileChoice open_file_dialog(const std::string& title,
                              const std::vector<FileFilter>& filters) override;
  FileChoice save_file_dialog(const std::string& title, const std::string& default_name,
                              const std::vector<FileFilter>& filters) override;
};

// errno as an Error with the system's message.
Error errno_error(const std::string& what, int err);

}  // namespace kv
