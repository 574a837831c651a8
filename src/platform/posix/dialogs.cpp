// Message boxes and the open and save dialogs through zenity, run as a child
// process with its arguments as an argv array (never through a shell). SDL's
// own X11 box draws with core X fonts that have no Chinese glyphs, so it is
// never used. When zenity is missing or cannot reach a display, a message goes
// to standard error, a yes/no question reports that it was not shown, so the
// caller can ask in its own window, and a file dialog says why it failed.
//
// Sections: running zenity, boxes, file dialogs, the native platform.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace kv {

// ---- Running zenity ----

namespace {

bool have_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// Reads the child's standard output and standard error until both close. A
// path is short and GTK's warnings are few; beyond 64 KiB each is dropped.
void read_both(int out_fd, int err_fd, ChildEnd& end) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&end.output, &end.errors};
  int open_fds = 2;
  char buf[4096];
  while (open_fds > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        if (into[i]->size() < 65536) into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll leaves a negative descriptor alone
        --open_fds;
      }
    }
  }
}

}  // namespace

Result<ChildEnd> run_zenity(const std::vector<std::string>& args) {
  if (!have_display()) return Error{"沒有可以顯示對話框的螢幕", 0};
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Error{"zenity", errno};
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return Error{"zenity", err};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  std::vector<std::string> text{"zenity"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : text) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // glibc reports a program that cannot be executed (ENOENT when there is no
  // zenity on PATH) here, not as an exit status.
  const int spawned = ::posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ChildEnd end;
  if (spawned == 0) read_both(out_pipe[0], err_pipe[0], end);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (spawned != 0) return Error{"zenity", spawned};
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return Error{"zenity", 0};
  }
  if (!WIFEXITED(wstatus)) return Error{"zenity", 0};
  end.status = WEXITSTATUS(wstatus);
  return end;
}

namespace {

// Whether zenity put its box or dialog on the screen. It exits with 1 both
// when it was dismissed and when GTK could not open the display; only the
// latter says so on standard error. 127 is the shell's "not found" that some
// wrappers give, 255 zenity's own failure.
bool box_was_shown(const Result<ChildEnd>& end) {
  if (!end.ok()) return false;
  if (end->status != 0 && end->status != 1) return false;
  return end->errors.find("cannot open display") == std::string::npos;
}

}  // namespace

// ---- Boxes ----

namespace {

Result<ChildEnd> zenity_box(const ZenityRunner& zenity, const char* kind, const std::string& title,
                            const std::string& text, std::vector<std::string> extra) {
  // --no-markup: list names may hold "<" or "&"; the text is shown as given.
  std::vector<std::string> args{kind, "--title",     title,     "--text",
                                text, "--no-markup", "--width", "380"};
  args.insert(args.end(), extra.begin(), extra.end());
  return zenity(args);
}

}  // namespace

void PosixInterfacePlatform::message_box(const std::string& title, const std::string& text) {
  if (!box_was_shown(zenity_box(zenity_, "--info", title, text, {"--ok-label", "確定"})))
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

BoxAnswer PosixInterfacePlatform::confirm_box(const std::string& title, const std::string& text) {
  // No is the default button: Enter alone must not delete anything.
  auto end = zenity_box(zenity_, "--question", title, text,
                        {"--icon-name", "dialog-warning", "--ok-label", "是", "--cancel-label",
                         "否", "--default-cancel"});
  if (!box_was_shown(end)) return BoxAnswer::NotShown;
  return end->status == 0 ? BoxAnswer::Yes : BoxAnswer::No;
}

// ---- File dialogs ----

namespace {

// GTK matches patterns case by case, while the extensions stand for every
// case (NAMES.XLSX is a workbook too): "xlsx" becomes "*.[xX][lL][sS][xX]".
std::string any_case_pattern(const std::string& ext) {
  if (ext == "*") return "*";
  std::string out = "*.";
  for (char c : ext) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      out += c;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    out += '[';
    out += lower;
    out += static_cast<char>(lower - 'a' + 'A');
    out += ']';
  }
  return out;
}

// "--file-filter=NAME | PATTERN PATTERN" for each filter, the first chosen at
// first. zenity splits at the first "|" and then at spaces.
void add_filters(std::vector<std::string>& args, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    std::string patterns;
    for (const std::string& ext : f.extensions) {
      if (!patterns.empty()) patterns += ' ';
      patterns += any_case_pattern(ext);
    }
    args.push_back("--file-filter=" + f.name + " | " + (patterns.empty() ? "*" : patterns));
  }
}

// The path zenity printed, a cancel, or why no dialog was shown.
FileChoice dialog_answer(const Result<ChildEnd>& end) {
  if (!end.ok() && end.error().code == ENOENT)
    return Error{"找不到檔案對話框（zenity 沒有安裝）", ENOENT};
  if (!box_was_shown(end)) {
    std::string why = "檔案對話框（zenity）打不開";
    if (end.ok()) why += "（結束碼 " + std::to_string(end->status) + "）";
    return Error{why, end.ok() ? end->status : end.error().code};
  }
  if (end->status != 0) return std::optional<std::string>();
  // One path and a line end. The bytes are the file system's, passed on as
  // they are: a name that is not UTF-8 still opens.
  std::string path = end->output;
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(path));
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

FileChoice PosixInterfacePlatform::open_file_dialog(const std::string& title,
                                                    const std::vector<FileFilter>& filters) {
  std::vector<std::string> args{"--file-selection"};
  if (!title.empty()) args.insert(args.end(), {"--title", title});
  add_filters(args, filters);
  FileChoice chosen = dialog_answer(zenity_(args));
  if (chosen.ok() && *chosen) last_folder_ = folder_of(**chosen);
  return chosen;
}

FileChoice PosixInterfacePlatform::save_file_dialog(const std::string& title,
                                                    const std::string& default_name,
                                                    const std::vector<FileFilter>& filters) {
  // The folder of the last chosen file, else the home folder: the dialog
  // would start in the program's working folder otherwise.
  std::string folder = last_folder_;
  if (folder.empty()) {
    if (const std::optional<std::string> home = env("HOME"); home && !home->empty())
      folder = *home + (home->back() == '/' ? "" : "/");
  }
  std::vector<std::string> args{"--file-selection", "--save", "--confirm-overwrite"};
  if (!title.empty()) args.insert(args.end(), {"--title", title});
  args.push_back("--filename=" + folder + default_name);
  add_filters(args, filters);
  FileChoice chosen = dialog_answer(zenity_(args));
  if (chosen.ok() && *chosen) last_folder_ = folder_of(**chosen);
  return chosen;
}

// Linux window managers draw their own title bars; there is nothing to colour.
void PosixInterfacePlatform::set_title_bar_colors(void*, bool, std::uint32_t, std::uint32_t) {}

// ---- The native platform of a program with an interface ----
// Every program that links kv_platform_ui links this file (its CMakeLists asks
// the linker for the anchor by name), so there the native platform has the
// real boxes, dialogs, clipboard and audio output from before main().

namespace {

Platform& interface_platform() {
  static PosixDesktopPlatform p;
  return p;
}

[[maybe_unused]] const bool g_installed = (set_native_platform(&interface_platform()), true);

}  // namespace

}  // namespace kv

extern "C" const int kv_platform_ui_anchor = 0;
