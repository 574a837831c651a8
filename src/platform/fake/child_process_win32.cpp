/*
 * Starts and kills child processes for tests on Windows. start quotes each argument the way
 * CommandLineToArgvW splits a command line, copies this process's environment block, appends the
 * extra variables, and calls CreateProcessW with a Unicode environment. Win32Child owns the
 * process handle: kill terminates the process with exit code 1, waits for it, and closes the
 * handle, and the destructor calls kill. There is no file-size limit here, and a killed lock
 * holder's file goes away with its handle.
 */
#include <windows.h>

#include "platform/fake/child_process.h"
#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

class Win32Child final : public ChildProcess {
 public:
  explicit Win32Child(HANDLE process) : process_(process) {}
  ~Win32Child() override { kill(); }
  void kill() override {
    if (!process_) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_;
};

// One argument quoted for CommandLineToArgvW.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled and one more escapes the
    // quote. For example, a\"b becomes a\\\"b, while a\b stays a\b.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env) {
  std::wstring command = quoted(widen(program));
  for (const std::string& a : args) command += L" " + quoted(widen(a));
  // This process's environment block with the extra variables after it.
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    // Each NAME=value entry is copied with its own terminating null; the block's final null is
    // added after the extras.
    for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) block.append(p, wcslen(p) + 1);
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : env) block += widen(name) + L"=" + widen(value) + L'\0';
  block += L'\0';
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command buffer, so it gets a mutable wide string.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      block.data(), nullptr, &si, &pi))
    return nullptr;
  // Only the process handle is kept; the thread handle is not needed.
  CloseHandle(pi.hThread);
  return std::make_unique<Win32Child>(pi.hProcess);
}

// Windows has no file-size limit for a process.
std::optional<int> run_with_file_size_limit(std::uint64_t, const std::function<int()>&) {
  return std::nullopt;
}

bool killed_holder_removes_lock_file() { return true; }

}  // namespace kv
