// A second process for tests that need one, such as a copy of the test
// program holding the single-instance lock. Each system has its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv {

class ChildProcess {
 public:
  // Starts `program` with `args` and, added to this process's environment,
  // the variables in `env`; nullptr when it cannot be started.
  static std::unique_ptr<ChildProcess> start(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<std::pair<std::string, std::string>>& env);
  // Kills the process if it still runs.
  virtual ~ChildProcess() = default;
  // Ends the process at once, as a crash would, and waits until it is gone.
  virtual void kill() = 0;
};

// Runs `body` in a forked copy of this process whose file-size limit is
// `max_bytes` and gives the copy's exit status: `body`'s result, or 128 + the
// signal that killed it. Nothing where the system has no such limit (Windows).
std::optional<int> run_with_file_size_limit(std::uint64_t max_bytes,
                                            const std::function<int()>& body);

// Whether the system removes the lock file when its holder is killed (a file
// opened delete-on-close goes with its last handle; a flock'd file is only
// unlocked).
bool killed_holder_removes_lock_file();

}  // namespace kv
