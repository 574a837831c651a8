#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_platform.h"

namespace kv {

std::vector<std::string> process_arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

void attach_console() {}

namespace {
// A hang-up (the terminal or the session that started the program went away)
// ends the program as a termination request does: the window system turns
// that into a quit, and the exit writes a pending save. raise() is safe in a
// signal handler.
void hang_up_as_termination(int) { ::raise(SIGTERM); }
}  // namespace

void prepare_process() {
  // A file-size limit must not kill the program in the middle of a save: the
  // write then fails with EFBIG, and the save says so and keeps the records.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction hang_up {};
  hang_up.sa_handler = hang_up_as_termination;
  sigemptyset(&hang_up.sa_mask);
  hang_up.sa_flags = SA_RESTART;
  // Only where nobody chose otherwise (nohup ignores it).
  struct sigaction before {};
  if (::sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
    ::sigaction(SIGHUP, &hang_up, nullptr);
}

std::uint32_t PosixPlatform::process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::string PosixPlatform::executable_path() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::optional<std::string> PosixPlatform::env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string PosixPlatform::app_data_folder() {
  if (auto v = env("APPDATA"); v && !v->empty()) return *v;
  if (auto v = env("XDG_DATA_HOME"); v && !v->empty()) return *v;
  if (auto v = env("HOME"); v && !v->empty()) return *v + "/.local/share";
  return temp_folder();
}

std::string PosixPlatform::temp_folder() {
  if (auto v = env("TMPDIR"); v && !v->empty()) return *v;
  return "/tmp";
}

}  // namespace kv
