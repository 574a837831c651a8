// Every operating-system service the program uses, behind one interface.
//
// Sections: random bytes, files, time, process and folders, text conversion,
// clipboard, single-instance lock, dialogs and message boxes, window dressing,
// audio output.
//
// All paths and texts are UTF-8. Exactly one implementation is compiled (posix/
// here, win32/ for Windows): its base services into kv_platform, its interface
// services (clipboard, dialogs and boxes, window dressing, audio output) into
// kv_platform_ui, which only programs with a window link (see base_platform.h).
// `platform()` returns it unless a test has installed another one (see
// fake/fake_platform.h) with `set_platform`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv {

struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

enum class FileErrorKind {
  NotFound,    // nothing at that path
  NotRegular,  // a folder, device, pipe or other non-file
  TooLarge,    // more bytes than the caller's limit
  Other,       // any other failure (permission, sharing, I/O)
};

struct FileError {
  FileErrorKind kind = FileErrorKind::Other;
  Error error;
};

// What reading a file gives: its bytes or why not.
struct FileRead {
  bool ok = false;
  std::string bytes;
  FileError failure;
};

enum class LockState {
  Held,         // we hold the single-instance lock
  AlreadyHeld,  // another running copy holds it
  Failed,       // it could not be opened for another reason; run without it
};

// An opaque lock handle; closing it releases the lock and removes the file.
class LockHandle {
 public:
  virtual ~LockHandle() = default;
};

struct LockResult {
  LockState state = LockState::Failed;
  std::unique_ptr<LockHandle> handle;  // set only when state is Held
  Error error;                         // set when state is Failed
};

// The answer of a yes/no box. NotShown: no box could be put on the screen, so
// the user has answered nothing yet (the caller may ask another way).
enum class BoxAnswer { Yes, No, NotShown };

struct FileFilter {
  std::string name;                     // e.g. "名單檔"
  std::vector<std::string> extensions;  // without dots, e.g. {"xlsx", "csv"}
};

// What a file dialog gives: the chosen path, nothing when the user cancelled,
// or an error when no dialog could be shown (its message says why, in words
// the user can read).
using FileChoice = Result<std::optional<std::string>>;

// The waveform output: a device that plays queued buffers of interleaved 16-bit
// PCM in order. The caller registers a fixed ring of buffers once (indices
// 0..n-1, like prepared waveOut headers) and then queues them by index again
// and again. Destroying the output stops it, drops what is queued and closes
// the device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Registers buffer `index` of `frames` frames. Its memory must stay valid and
  // in place while the output lives; the caller changes its content only while
  // `is_queued` says false. False when the device refuses it.
  virtual bool prepare(int index, const std::int16_t* samples, std::size_t frames) = 0;
  // Queues a prepared buffer, with its current content, behind those queued.
  virtual bool queue(int index) = 0;
  // Whether buffer `index` was queued and has not finished playing yet.
  virtual bool is_queued(int index) = 0;
  // Stop playing and drop every queued buffer.
  virtual void reset() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Random bytes ----
  // The system's cryptographic generator (SystemFunction036 / getrandom).
  virtual bool system_random(void* out, std::size_t n) = 0;
  // A second, independent system source, used to key the fallback generator when
  // the first one fails (BCryptGenRandom / /dev/urandom).
  virtual bool second_random(void* out, std::size_t n) = 0;

  // ---- Files ----
  // Reads a regular file whole, but never more than limit + 1 bytes; a file with
  // more bytes than `limit` fails with TooLarge.
  virtual FileRead read_file(const std::string& path, std::uint64_t limit) = 0;
  // A regular file's bytes, read-only, for as long as the pointer is held;
  // null when it cannot be had or has more than `limit` bytes. Where the
  // system allows, the file is mapped, not read: its pages come in as they are
  // touched and are shared with the system's file cache (a 20 MB font of which
  // a few thousand glyphs are drawn). By default it is read whole.
  virtual std::shared_ptr<const std::string_view> view_file(const std::string& path,
                                                            std::uint64_t limit);
  // After a large one-off job (a font atlas built and uploaded): gives the
  // system back the heap's free pages and the pages of files viewed so far,
  // which come back from the file cache when touched again. By default nothing.
  virtual void trim_memory() {}
  // Creates or truncates `path`, writes the bytes, flushes them to the disk and
  // closes it.
  virtual Status write_file_flushed(const std::string& path, std::string_view bytes) = 0;
  // Writes a new file, flushed to the disk; fails when anything already stands
  // at `path` (a symbolic link included, which is never followed).
  virtual Status write_new_file(const std::string& path, std::string_view bytes) = 0;
  // The file that replacing `path` must replace: `path` itself, or, when a
  // symbolic link stands there, the file its links end at (which need not
  // exist yet). By default `path`.
  virtual std::string link_target(const std::string& path) { return path; }
  // Renames `from` over `to`, replacing it, and makes the rename durable.
  virtual Status replace_file(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to`; fails when `to` exists.
  virtual Status move_file(const std::string& from, const std::string& to) = 0;
  // Whether anything (file, folder, link) stands at `path`.
  virtual bool path_exists(const std::string& path) = 0;
  virtual bool is_directory(const std::string& path) = 0;
  virtual Status remove_file(const std::string& path) = 0;
  virtual Status create_directory(const std::string& path) = 0;
  // Creates a folder that must not exist yet: fails when anything (a folder or
  // a link included) already stands at `path`.
  virtual Status create_new_directory(const std::string& path) = 0;
  // The names in a folder, "." and ".." left out, in no particular order. A
  // symbolic link at `path` is not followed: listing it fails.
  virtual Result<std::vector<std::string>> list_directory(const std::string& path) = 0;
  // Removes an empty folder; a link is never followed.
  virtual Status remove_directory(const std::string& path) = 0;

  // ---- Time ----
  virtual LocalTime local_time() = 0;
  // The local modification time of a file.
  virtual std::optional<LocalTime> file_local_mtime(const std::string& path) = 0;

  // ---- Process and folders ----
  virtual std::uint32_t process_id() = 0;
  virtual std::string executable_path() = 0;
  virtual std::optional<std::string> env(const std::string& name) = 0;
  // APPDATA when set, else the system's per-user application-data folder.
  virtual std::string app_data_folder() = 0;
  virtual std::string temp_folder() = 0;
  // Candidate CJK font files, best first: regular faces, then bold faces.
  virtual std::vector<std::string> cjk_font_files(bool bold) = 0;
  // Candidate files of the fallback face for ideographs the CJK faces lack
  // (CJK Extension B and beyond), best first.
  virtual std::vector<std::string> rare_font_files() = 0;
  // Candidate files of the fallback faces for letters and symbols the CJK
  // faces lack (accented Latin, Greek, Cyrillic, Vietnamese, mathematical
  // letters), in the order they are asked: a character goes to the first that
  // has it.
  virtual std::vector<std::string> script_font_files() = 0;

  // ---- Text conversion ----
  // Code page 950 (Big5) bytes to UTF-8. A byte sequence that forms no
  // character is handled as the Windows converter handles it.
  virtual std::string cp950_to_utf8(std::string_view bytes) = 0;

  // ---- Clipboard ----
  // The clipboard's text, at most `max_utf16_units` UTF-16 units, cut at the
  // first zero unit. Nothing (not an error) when it holds no text.
  virtual Result<std::string> clipboard_text(std::size_t max_utf16_units) = 0;

  // ---- Single-instance lock ----
  virtual LockResult acquire_lock(const std::string& path) = 0;

  // ---- Dialogs and message boxes (they block until closed) ----
  // Each is shown over the main window while one is open (set_main_window),
  // and nothing done to that window meanwhile acts on it.
  // An information box with an OK button; where no box can be shown the text
  // goes to standard error.
  virtual void message_box(const std::string& title, const std::string& text) = 0;
  // A warning box with Yes and No buttons (是／否 on Linux), No the default:
  // every question asked this way deletes or resets something.
  virtual BoxAnswer confirm_box(const std::string& title, const std::string& text) = 0;
  // An empty title leaves the system's own. The first filter is chosen at first.
  virtual FileChoice open_file_dialog(const std::string& title,
                                      const std::vector<FileFilter>& filters) = 0;
  // `default_name` is a file name without a folder; the system picks the folder.
  virtual FileChoice save_file_dialog(const std::string& title, const std::string& default_name,
                                      const std::vector<FileFilter>& filters) = 0;

  // ---- Window dressing ----
  // Colours the native title bar (dark flag, caption and text colours as
  // 0xRRGGBB); does nothing where the system has no such service.
  virtual void set_title_bar_colors(void* native_window, bool dark, std::uint32_t caption,
                                    std::uint32_t text) = 0;

  // ---- Audio output ----
  // Opens the default waveform output: 16-bit interleaved PCM; nullptr when no
  // device can be opened.
  virtual std::unique_ptr<AudioOutput> open_audio_output(int sample_rate, int channels) = 0;
};

// The program's main window (HWND, SDL_Window*) from when it opens until it
// closes, installed by the window's runner; null before and after. Boxes and
// dialogs are shown over it and keep its input from acting while they are
// open.
void set_main_window(void* native_window);
void* main_window();

// The platform in use: the real one unless a test installed another.
Platform& platform();
// Installs `p` (not owned) in place of the real platform; nullptr restores it.
void set_platform(Platform* p);
// The real implementation compiled into this build.
Platform& native_platform();

// The command-line arguments after the program path, as UTF-8. On Windows they
// come from the wide command line (argv holds the ANSI code page).
std::vector<std::string> process_arguments(int argc, char** argv);

// For a run that prints: on Windows a window program started from a console
// borrows that console's output, in UTF-8, giving the console its code page
// back at exit; the console's Ctrl+C and closing then close the window through
// its exit save. A run that does not print stays apart from the console, so
// closing the console leaves it running. Elsewhere the terminal is there
// already: nothing to do.
void attach_console();

// Process-wide settings made once at start-up, before any file is written. On
// Linux a write beyond the file-size limit (ulimit -f) then fails with EFBIG,
// which the save reports, instead of killing the program with SIGXFSZ.
void prepare_process();

// std::filesystem paths from and to UTF-8 text. On Windows a path made from a
// plain std::string reads it in the ANSI code page, not as UTF-8, so UTF-8
// names must go through these.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kv
