// Message boxes through zenity, run as a child process with its arguments as
// an argv array (never through a shell). SDL's own X11 box draws with core X
// fonts that have no Chinese glyphs, so it is never used. When zenity is
// missing or cannot reach a display, a message goes to standard error and a
// yes/no question reports that it was not shown, so the caller can ask in its
// own window.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace kv {

namespace {

// How zenity ended: its exit status and what it wrote on standard error;
// nothing when it could not be started or did not end by itself.
struct ZenityEnd {
  int status = 0;
  std::string errors;
};

std::optional<ZenityEnd> run_zenity(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);

  std::vector<std::string> text{"zenity"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : text) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);

  ZenityEnd end;
  if (spawned == 0) {
    char buf[1024];
    for (;;) {
      const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
      if (n > 0) {
        if (end.errors.size() < 65536) end.errors.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  ::close(pipe_fds[0]);
  if (spawned != 0) return std::nullopt;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(wstatus)) return std::nullopt;
  end.status = WEXITSTATUS(wstatus);
  return end;
}

bool have_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// Whether zenity put its box on the screen. It exits with 1 both when the box
// was dismissed and when GTK could not open the display; only the latter says
// so on standard error. 127 is the shell's "not found" that some wrappers give,
// 255 zenity's own failure.
bool box_was_shown(const std::optional<ZenityEnd>& end) {
  if (!end) return false;
  if (end->status != 0 && end->status != 1) return false;
  return end->errors.find("cannot open display") == std::string::npos;
}

std::optional<ZenityEnd> zenity_box(const char* kind, const std::string& title,
                                    const std::string& text, std::vector<std::string> extra) {
  if (!have_display()) return std::nullopt;
  // --no-markup: list names may hold "<" or "&"; the text is shown as given.
  std::vector<std::string> args{kind, "--title",     title,     "--text",
                                text, "--no-markup", "--width", "380"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_zenity(args);
}

}  // namespace

void PosixInterfacePlatform::message_box(const std::string& title, const std::string& text) {
  if (!box_was_shown(zenity_box("--info", title, text, {"--ok-label", "確定"})))
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

BoxAnswer PosixInterfacePlatform::confirm_box(const std::string& title, const std::string& text) {
  // No is the default button: Enter alone must not delete anything.
  auto end = zenity_box("--question", title, text,
                        {"--icon-name", "dialog-warning", "--ok-label", "是", "--cancel-label",
                         "否", "--default-cancel"});
  if (!box_was_shown(end)) return BoxAnswer::NotShown;
  return end->status == 0 ? BoxAnswer::Yes : BoxAnswer::No;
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
