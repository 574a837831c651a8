/*
 * A test Platform that passes each service to native_platform() unless the test has set a fixed
 * answer or an injected failure. Most services first go through fails(name), which counts the call
 * and reports a failure when the name is in `failing` or still has failures left in `fail_next`;
 * the rest only count. Message and confirm boxes are recorded instead of shown. FakeAudioOutput
 * writes what is queued, opened, reset and closed into a shared FakeAudio under its mutex, so a
 * test can check it while audio runs.
 */
#include "platform/fake/fake_platform.h"

#include <cstring>
#include <new>

namespace kv {

namespace {
Platform& real() { return native_platform(); }

// The error text names the service whose failure was injected.
Error injected(const char* name) { return Error{std::string("模擬失敗：") + name, 5}; }

class FakeAudioOutput final : public AudioOutput {
 public:
  // The channel count turns frame counts into sample counts.
  FakeAudioOutput(std::shared_ptr<FakeAudio> audio, int channels)
      : audio_(std::move(audio)), channels_(static_cast<std::size_t>(channels)) {}
  ~FakeAudioOutput() override {
    std::lock_guard<std::mutex> hold(audio_->mutex);
    audio_->queued.clear();
    ++audio_->closed;
  }
  // A prepare at index fail_prepare_at fails. The buffer is kept only as a pointer and a sample
  // count: 512 stereo frames are kept as 1024 samples.
  bool prepare(int index, const std::int16_t* samples, std::size_t frames) override {
    std::lock_guard<std::mutex> hold(audio_->mutex);
    if (index == audio_->fail_prepare_at) return false;
    buffers_[index] = {samples, frames * channels_};
    return true;
  }
  // The samples are copied into `played` when queued. With play_at_once the index is never marked
  // queued, so is_queued reports the buffer as already played.
  bool queue(int index) override {
    std::lock_guard<std::mutex> hold(audio_->mutex);
    auto it = buffers_.find(index);
    if (audio_->fail_queue || it == buffers_.end()) return false;
    const std::int16_t* p = it->second.first;
    audio_->played.emplace_back(p, p + it->second.second);
    if (!audio_->play_at_once) audio_->queued.insert(index);
    return true;
  }
  bool is_queued(int index) override {
    std::lock_guard<std::mutex> hold(audio_->mutex);
    return audio_->queued.count(index) > 0;
  }
  void reset() override {
    std::lock_guard<std::mutex> hold(audio_->mutex);
    audio_->queued.clear();
    ++audio_->resets;
  }

 private:
  std::shared_ptr<FakeAudio> audio_;
  std::size_t channels_;
  // Prepared buffers by index; preparing an index again replaces its entry.
  std::map<int, std::pair<const std::int16_t*, std::size_t>> buffers_;
};

// Repeats the pattern over the buffer. For example, pattern "ab" with n = 5 gives a b a b a.
void fill_pattern(void* out, std::size_t n, const std::string& pattern) {
  auto* p = static_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < n; ++i)
    p[i] = pattern.empty() ? 0 : static_cast<unsigned char>(pattern[i % pattern.size()]);
}
}  // namespace

void FakePlatform::count(const char* name) {
  std::lock_guard<std::mutex> hold(mutex);
  ++calls[name];
}

// An entry in `failing` fails every call; a count in `fail_next` fails that many calls and then
// runs out.
bool FakePlatform::fails(const char* name) {
  std::lock_guard<std::mutex> hold(mutex);
  // The call is counted whether or not it fails.
  ++calls[name];
  if (failing.count(name) > 0) return true;
  auto left = fail_next.find(name);
  if (left == fail_next.end() || left->second <= 0) return false;
  --left->second;
  return true;
}

bool FakePlatform::system_random(void* out, std::size_t n) {
  if (fails("system_random")) return false;
  if (random_pattern) {
    fill_pattern(out, n, *random_pattern);
    return true;
  }
  return real().system_random(out, n);
}

bool FakePlatform::second_random(void* out, std::size_t n) {
  if (fails("second_random")) return false;
  if (second_random_pattern) {
    fill_pattern(out, n, *second_random_pattern);
    return true;
  }
  return real().second_random(out, n);
}

// An injected read failure is reported as FileErrorKind::Other.
FileRead FakePlatform::read_file(const std::string& path, std::uint64_t limit) {
  if (fails("read_file")) {
    FileRead r;
    r.failure = FileError{FileErrorKind::Other, injected("read_file")};
    return r;
  }
  return real().read_file(path, limit);
}

Status FakePlatform::write_file_flushed(const std::string& path, std::string_view bytes) {
  if (fails("write_file_flushed")) return injected("write_file_flushed");
  return real().write_file_flushed(path, bytes);
}

Status FakePlatform::write_new_file(const std::string& path, std::string_view bytes) {
  if (fails("write_new_file")) return injected("write_new_file");
  return real().write_new_file(path, bytes);
}

Status FakePlatform::replace_file(const std::string& from, const std::string& to) {
  if (fails("replace_file")) return injected("replace_file");
  return real().replace_file(from, to);
}

// Some services are counted but never fail, for example link_target and path_exists.
std::string FakePlatform::link_target(const std::string& path) {
  count("link_target");
  return real().link_target(path);
}

Status FakePlatform::move_file(const std::string& from, const std::string& to) {
  if (fails("move_file")) return injected("move_file");
  return real().move_file(from, to);
}

bool FakePlatform::path_exists(const std::string& path) {
  count("path_exists");
  return real().path_exists(path);
}

bool FakePlatform::is_directory(const std::string& path) {
  count("is_directory");
  return real().is_directory(path);
}

Status FakePlatform::remove_file(const std::string& path) {
  if (fails("remove_file")) return injected("remove_file");
  return real().remove_file(path);
}

Status FakePlatform::create_directory(const std::string& path) {
  if (fails("create_directory")) return injected("create_directory");
  return real().create_directory(path);
}

Status FakePlatform::create_new_directory(const std::string& path) {
  if (fails("create_new_directory")) return injected("create_new_directory");
  return real().create_new_directory(path);
}

Result<std::vector<std::string>> FakePlatform::list_directory(const std::string& path) {
  if (fails("list_directory")) return injected("list_directory");
  return real().list_directory(path);
}

Status FakePlatform::remove_directory(const std::string& path) {
  if (fails("remove_directory")) return injected("remove_directory");
  return real().remove_directory(path);
}

// A set `time` fixes the clock for dates such as file names.
LocalTime FakePlatform::local_time() {
  count("local_time");
  return time ? *time : real().local_time();
}

std::optional<LocalTime> FakePlatform::file_local_mtime(const std::string& path) {
  if (fails("file_local_mtime")) return std::nullopt;
  return real().file_local_mtime(path);
}

std::uint32_t FakePlatform::process_id() {
  count("process_id");
  return pid ? *pid : real().process_id();
}

std::string FakePlatform::executable_path() {
  count("executable_path");
  return exe_path ? *exe_path : real().executable_path();
}

std::optional<std::string> FakePlatform::env(const std::string& name) {
  count("env");
  if (auto it = env_values.find(name); it != env_values.end()) return it->second;
  return real().env(name);
}

std::string FakePlatform::app_data_folder() {
  count("app_data_folder");
  return app_data ? *app_data : real().app_data_folder();
}

// Neither counted nor open to injected failure.
std::string FakePlatform::temp_folder() { return real().temp_folder(); }

std::vector<std::string> FakePlatform::cjk_font_files(bool bold) {
  // Thrown before the call is counted, to test running out of memory while fonts load.
  if (fonts_out_of_memory) throw std::bad_alloc();
  if (fails("cjk_font_files")) return {};
  return real().cjk_font_files(bold);
}

std::vector<std::string> FakePlatform::script_font_files() {
  if (fails("script_font_files")) return {};
  if (script_fonts) return *script_fonts;
  return real().script_font_files();
}

std::vector<std::string> FakePlatform::rare_font_files() {
  if (fails("rare_font_files")) return {};
  if (rare_fonts) return *rare_fonts;
  return real().rare_font_files();
}

std::string FakePlatform::cp950_to_utf8(std::string_view bytes) {
  count("cp950_to_utf8");
  return real().cp950_to_utf8(bytes);
}

Result<std::string> FakePlatform::clipboard_text(std::size_t max_utf16_units) {
  if (fails("clipboard_text")) return injected("clipboard_text");
  // An injected failure wins over a set clipboard text.
  if (clipboard) return *clipboard;
  return real().clipboard_text(max_utf16_units);
}

LockResult FakePlatform::acquire_lock(const std::string& path) {
  if (fails("acquire_lock")) {
    LockResult r;
    r.error = injected("acquire_lock");
    return r;
  }
  return real().acquire_lock(path);
}

void FakePlatform::message_box(const std::string& title, const std::string& text) {
  // Counted before the lock is taken, because count locks the same mutex.
  count("message_box");
  std::lock_guard<std::mutex> hold(mutex);
  message_boxes.push_back(title + "\n" + text);
}

BoxAnswer FakePlatform::confirm_box(const std::string& title, const std::string& text) {
  // Failing gives NotShown, as on a system with no display; otherwise the box is recorded and
  // confirm_answer decides.
  if (fails("confirm_box")) return BoxAnswer::NotShown;
  std::lock_guard<std::mutex> hold(mutex);
  message_boxes.push_back(title + "\n" + text);
  return confirm_answer ? BoxAnswer::Yes : BoxAnswer::No;
}

FileChoice FakePlatform::open_file_dialog(const std::string&, const std::vector<FileFilter>&) {
  // A failed dialog is an error, unlike a cancelled one, which the test gives through
  // dialog_answer.
  if (fails("open_file_dialog")) return Error{"找不到檔案對話框", 0};
  return dialog_answer;
}

FileChoice FakePlatform::save_file_dialog(const std::string&, const std::string&,
                                          const std::vector<FileFilter>&) {
  if (fails("save_file_dialog")) return Error{"找不到檔案對話框", 0};
  return dialog_answer;
}

void FakePlatform::set_title_bar_colors(void*, bool, std::uint32_t, std::uint32_t) {
  count("set_title_bar_colors");
}

std::unique_ptr<AudioOutput> FakePlatform::open_audio_output(int sample_rate, int channels) {
  if (fails("open_audio_output")) return nullptr;
  // With a shared FakeAudio the sample rate is ignored; the opening is counted and the output
  // writes into that same FakeAudio.
  if (audio) {
    {
      std::lock_guard<std::mutex> hold(audio->mutex);
      ++audio->opened;
    }
    return std::make_unique<FakeAudioOutput>(audio, channels);
  }
  return real().open_audio_output(sample_rate, channels);
}

}  // namespace kv
