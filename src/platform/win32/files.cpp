// Files with UTF-8 paths, opened through the wide calls. The data file is
// written to a temporary file, flushed to the disk and renamed over the old one
// with MOVEFILE_WRITE_THROUGH, so a crash leaves the old or the new file whole.
#include <windows.h>

#include <string>

#include "platform/read_limited.h"
#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  // Closes now and says whether that went well.
  bool close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

bool is_not_found(DWORD e) {
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
         e == ERROR_BAD_NETPATH || e == ERROR_INVALID_DRIVE;
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(widen(path).c_str()); }

Status write_whole(const std::string& path, std::string_view bytes, DWORD disposition) {
  // Readers may look at the file meanwhile; nobody else may write it.
  Handle f(CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return win_error("無法建立 " + path, GetLastError());
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(f.get(), p, chunk, &written, nullptr) || written == 0)
      return win_error("寫入 " + path + " 失敗", GetLastError());
    p += written;
    left -= written;
  }
  if (!FlushFileBuffers(f.get())) return win_error("寫入磁碟失敗 " + path, GetLastError());
  if (!f.close()) return win_error("關閉 " + path + " 失敗", GetLastError());
  return {};
}

}  // namespace

FileRead Win32Platform::read_file(const std::string& path, std::uint64_t limit) {
  FileRead r;
  // Share everything: the open fails only when another program keeps readers
  // out, and then with ERROR_SHARING_VIOLATION, which the import names.
  Handle f(CreateFileW(widen(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!f.valid()) {
    const DWORD e = GetLastError();
    const DWORD a = attributes(path);
    r.failure.kind = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
                         ? FileErrorKind::NotRegular
                     : is_not_found(e) ? FileErrorKind::NotFound
                                       : FileErrorKind::Other;
    r.failure.error = win_error("打不開 " + path, e);
    return r;
  }
  // Devices ("CON", "NUL") and pipes open too; only disk files are read.
  if (GetFileType(f.get()) != FILE_TYPE_DISK) {
    r.failure.kind = FileErrorKind::NotRegular;
    r.failure.error = Error{"不是一般檔案：" + path, 0};
    return r;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) {
    r.failure.error = win_error("讀不到 " + path, GetLastError());
    return r;
  }
  return read_limited(path, static_cast<std::uint64_t>(size.QuadPart), limit,
                      [&](char* buf, std::size_t want) -> Result<std::size_t> {
                        DWORD got = 0;
                        if (!ReadFile(f.get(), buf, static_cast<DWORD>(want), &got, nullptr))
                          return win_error("讀不到 " + path, GetLastError());
                        return static_cast<std::size_t>(got);
                      });
}

Status Win32Platform::write_file_flushed(const std::string& path, std::string_view bytes) {
  return write_whole(path, bytes, CREATE_ALWAYS);
}

Status Win32Platform::write_new_file(const std::string& path, std::string_view bytes) {
  // CREATE_NEW fails on anything at the path, a link included.
  return write_whole(path, bytes, CREATE_NEW);
}

Status Win32Platform::replace_file(const std::string& from, const std::string& to) {
  // Virus scanners, search indexers and sync clients open a file that has
  // just changed for a moment, without sharing its deletion: the replace is
  // refused while they hold it, so it is tried again for about a second.
  constexpr ULONGLONG kPatienceMs = 1000;
  const std::wstring wide_from = widen(from), wide_to = widen(to);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    const DWORD e = GetLastError();
    const bool held =
        e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION;
    if (!held || GetTickCount64() - start >= kPatienceMs) return win_error("無法取代 " + to, e);
    Sleep(50);
  }
}

std::string Win32Platform::link_target(const std::string& path) {
  const DWORD a = attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) ||
      !(a & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  // Opened through its links, the file names its own final path.
  Handle f(CreateFileW(widen(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return path;
  std::wstring name(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD n = GetFinalPathNameByHandleW(f.get(), name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED);
    if (n == 0) return path;
    if (n < name.size()) {
      name.resize(n);
      // "\\?\C:\..." and "\\?\UNC\server\..." back to the usual forms.
      if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return narrow(L"\\\\" + name.substr(8));
      if (name.rfind(L"\\\\?\\", 0) == 0) return narrow(name.substr(4));
      return narrow(name);
    }
    name.assign(n, L'\0');
  }
  return path;
}

Status Win32Platform::move_file(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return win_error("已有檔案 " + to, e);
    return win_error("無法搬移 " + from, e);
  }
  return {};
}

bool Win32Platform::path_exists(const std::string& path) {
  return attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Platform::is_directory(const std::string& path) {
  const DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

Status Win32Platform::remove_file(const std::string& path) {
  if (!DeleteFileW(widen(path).c_str())) return win_error("無法刪除 " + path, GetLastError());
  return {};
}

Status Win32Platform::create_directory(const std::string& path) {
  if (!CreateDirectoryW(widen(path).c_str(), nullptr)) {
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS) return win_error("無法建立資料夾 " + path, e);
  }
  if (!is_directory(path)) return Error{"不是資料夾：" + path, ERROR_DIRECTORY};
  return {};
}

Status Win32Platform::create_new_directory(const std::string& path) {
  // CreateDirectoryW fails on anything at the path, a link included.
  if (!CreateDirectoryW(widen(path).c_str(), nullptr))
    return win_error("無法建立資料夾 " + path, GetLastError());
  return {};
}

Result<std::vector<std::string>> Win32Platform::list_directory(const std::string& path) {
  const DWORD a = attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return win_error("無法讀取資料夾 " + path, GetLastError());
  if (!(a & FILE_ATTRIBUTE_DIRECTORY))
    return Error{"無法讀取資料夾 " + path + "：不是資料夾", ERROR_DIRECTORY};
  // A junction or symbolic link is never followed.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT)
    return Error{"無法讀取資料夾 " + path + "：是連結", ERROR_CANT_ACCESS_FILE};
  std::wstring pattern = widen(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW d{};
  HANDLE h =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return names;  // an empty drive root
    return win_error("無法讀取資料夾 " + path, e);
  }
  DWORD e = ERROR_SUCCESS;
  do {
    const std::wstring_view name = d.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
    if (!FindNextFileW(h, &d)) e = GetLastError();
  } while (e == ERROR_SUCCESS);
  FindClose(h);
  if (e != ERROR_NO_MORE_FILES) return win_error("無法讀取資料夾 " + path, e);
  return names;
}

Status Win32Platform::remove_directory(const std::string& path) {
  // RemoveDirectoryW removes a link itself, never what it points to.
  if (!RemoveDirectoryW(widen(path).c_str()))
    return win_error("無法刪除資料夾 " + path, GetLastError());
  return {};
}

}  // namespace kv
