// A platform for tests: every call goes to the real platform unless the test
// has made it fail (by the service's method name) or has set a value for it.
// Install it with ScopedFakePlatform.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kv {

// The fake audio outputs: what they do and what they were given. Shared by the
// test and every output opened while it is set; outputs may live on another
// thread, so read and change it under `mutex`.
struct FakeAudio {
  std::mutex mutex;
  bool play_at_once = true;  // a queued buffer has already finished when asked
  int fail_prepare_at = -1;  // the buffer index whose prepare fails
  bool fail_queue = false;   // every queue fails
  int opened = 0;
  int closed = 0;
  int resets = 0;
  std::set<int> queued;                           // indices not finished yet
  std::vector<std::vector<std::int16_t>> played;  // each queued buffer, in order
};

class FakePlatform : public Platform {
 public:
  // Method names that fail: "system_random", "second_random", "read_file",
  // "write_file_flushed", "write_new_file", "replace_file", "move_file",
  // "remove_file", "create_directory", "create_new_directory", "list_directory",
  // "remove_directory", "clipboard_text", "acquire_lock", "cjk_font_files",
  // "rare_font_files", "script_font_files",
  // "open_audio_output", "confirm_box" (no box can be shown), "open_file_dialog",
  // "save_file_dialog" (no dialog can be shown), ...
  std::set<std::string> failing;
  // Method names that fail their next n calls, then work again.
  std::map<std::string, int> fail_next;
  // How often each method was called. Workers (an import, the fonts) call
  // the platform too: `calls` and `message_boxes` change under `mutex`, so
  // read them under it while such a thread may run.
  std::map<std::string, int> calls;
  std::mutex mutex;

  std::optional<LocalTime> time;                                 // fixed local time
  std::optional<std::uint32_t> pid;                              // fixed process id
  std::map<std::string, std::optional<std::string>> env_values;  // overrides; nullopt = unset
  std::optional<std::string> clipboard;                          // clipboard text (nullopt = real)
  std::optional<std::string> exe_path;                           // executable path
  std::optional<std::string> app_data;                           // application-data folder
  // The rare-ideograph font candidates (nullopt = the real platform's).
  std::optional<std::vector<std::string>> rare_fonts;
  // The letter-and-symbol fallback candidates (nullopt = the real platform's).
  std::optional<std::vector<std::string>> script_fonts;
  bool confirm_answer = true;                // what confirm_box answers
  std::vector<std::string> message_boxes;    // "title\ntext" of each box shown
  std::optional<std::string> dialog_answer;  // what the file dialogs answer
  // Bytes handed out by system_random / second_random when set (repeated).
  std::optional<std::string> random_pattern;
  std::optional<std::string> second_random_pattern;
  // cjk_font_files throws std::bad_alloc, as a system out of memory would
  // while the fonts load.
  bool fonts_out_of_memory = false;
  // When set, open_audio_output opens fake outputs reporting to it.
  std::shared_ptr<FakeAudio> audio;

  // Counts a call of `name`; fails also says whether the test made it fail.
  void count(const char* name);
  bool fails(const char* name);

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

  Result<std::string> clipboard_text(std::size_t max_utf16_units) override;

  LockResult acquire_lock(const std::string& path) override;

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

// Installs a FakePlatform for the lifetime of this object.
class ScopedFakePlatform {
 public:
  ScopedFakePlatform() { set_platform(&fake); }
  ~ScopedFakePlatform() { set_platform(nullptr); }
  ScopedFakePlatform(const ScopedFakePlatform&) = delete;
  ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;
  FakePlatform* operator->() { return &fake; }
  FakePlatform fake;
};

}  // namespace kv
