/*
 * Starts and kills child processes for tests on POSIX, and runs a function in a forked copy under
 * a file-size limit. ChildProcess::start builds every argv and envp string before forking, so the
 * child only calls execve; a failed exec exits with 127. PosixChild owns the pid: kill sends
 * SIGKILL and reaps it, and the destructor calls kill, so a child never outlives its handle.
 * run_with_file_size_limit sets RLIMIT_FSIZE in the forked copy and turns the wait status into a
 * number.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fake/child_process.h"

// The process environment, copied so the child inherits it.
extern char** environ;

namespace kv {

namespace {

class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  ~PosixChild() override { kill(); }
  void kill() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Retried on EINTR so the killed child is reaped; any other error ends the loop.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A later kill, including the one in the destructor, then does nothing.
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env) {
  // Everything exec needs is built before the fork.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  // The extra variables come after all inherited ones.
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers stay valid because env_text and arg_text are not changed after this point.
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text{program};
  arg_text.insert(arg_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : arg_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return std::make_unique<PosixChild>(pid);
}

std::optional<int> run_with_file_size_limit(std::uint64_t max_bytes,
                                            const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    const rlimit limit{static_cast<rlim_t>(max_bytes), static_cast<rlim_t>(max_bytes)};
    // 126 tells a failed setrlimit apart from any result of `body`.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // A write past the limit raises SIGXFSZ, so such a child reports 128 + SIGXFSZ.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool killed_holder_removes_lock_file() { return false; }

}  // namespace kv
