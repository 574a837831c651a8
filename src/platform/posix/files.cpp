/*
 * Gives the program its file operations on POSIX: size-limited reads, read-only memory maps,
 * writes forced to disk, renames whose folder is synced, link resolution, moves that never
 * overwrite, and folder handling. Failures come back as Status or Result values carrying errno and
 * a message naming the path. The one shared state is the registry from views(): view_file adds
 * each mapping, the mapping's deleter removes it, and trim_memory walks it under the same mutex.
 * The maps in it stay valid until the last shared_ptr to them is released.
 */
#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/posix/posix_platform.h"
#include "platform/read_limited.h"

namespace kv {

namespace {

// Examples: "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".", so the result can
// always be opened as a folder.
std::string parent_folder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A write may take only part of the bytes, so the loop moves past what was written and goes on. A
// signal (EINTR) retries the same write.
Status write_all(int fd, std::string_view bytes, const std::string& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error("寫入 " + path + " 失敗", errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// The descriptor is closed on every path, even after a failed write. The first error is the one
// reported, and fsync runs only when the write succeeded.
Status write_and_close(int fd, std::string_view bytes, const std::string& path, bool sync) {
  Status s = write_all(fd, bytes, path);
  if (s.ok() && sync && ::fsync(fd) != 0) s = errno_error("寫入磁碟失敗 " + path, errno);
  if (::close(fd) != 0 && s.ok()) s = errno_error("關閉 " + path + " 失敗", errno);
  return s;
}

// The files mapped by view_file, for trim_memory.
struct Views {
  std::mutex mutex;
  // Raw pointers to views owned by the shared_ptrs from view_file. The deleter removes an entry
  // before unmapping it, so trim_memory never advises an unmapped range.
  std::set<const std::string_view*> live;
};
Views& views() {
  static auto* v = new Views;  // never destroyed: a view may outlive the statics
  return *v;
}

}  // namespace

FileRead PosixPlatform::read_file(const std::string& path, std::uint64_t limit) {
  FileRead r;
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int e = errno;
    r.failure.kind = (e == ENOENT || e == ENOTDIR) ? FileErrorKind::NotFound
                     : (e == EISDIR)               ? FileErrorKind::NotRegular
                                                   : FileErrorKind::Other;
    r.failure.error = errno_error("打不開 " + path, e);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.failure.error = errno_error("讀不到 " + path, errno);
    ::close(fd);
    return r;
  }
  // Rejects FIFOs, devices and sockets here. The nonblocking open let them open without waiting.
  if (!S_ISREG(st.st_mode)) {
    r.failure.kind = FileErrorKind::NotRegular;
    r.failure.error = Error{"不是一般檔案：" + path, 0};
    ::close(fd);
    return r;
  }
  // The size from fstat and the caller's limit go to read_limited. The reader lambda retries on
  // EINTR and returns 0 at end of file.
  FileRead read = read_limited(path, static_cast<std::uint64_t>(st.st_size), limit,
                               [&](char* buf, std::size_t want) -> Result<std::size_t> {
                                 for (;;) {
                                   const ssize_t n = ::read(fd, buf, want);
                                   if (n >= 0) return static_cast<std::size_t>(n);
                                   const int e = errno;
                                   if (e != EINTR) return errno_error("讀不到 " + path, e);
                                 }
                               });
  ::close(fd);
  return read;
}

std::shared_ptr<const std::string_view> PosixPlatform::view_file(const std::string& path,
                                                                 std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // When fstat fails, `regular` is false, so this size is never used.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!regular || size > limit) {
    ::close(fd);
    return nullptr;
  }
  // A zero-length mmap fails with EINVAL, so an empty file gets an empty view without mapping.
  if (size == 0) {
    ::close(fd);
    return std::make_shared<const std::string_view>();
  }
  // The files mapped are the system's fonts, replaced whole by the package
  // tools (a new file renamed over the old one), never cut short in place.
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  // When mapping fails, the base Platform's view_file is used instead.
  if (p == MAP_FAILED) return Platform::view_file(path, limit);
  std::string_view* view = nullptr;
  // If allocating the view throws, the mapping is undone before rethrowing so it is not leaked.
  try {
    view = new std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(size));
  } catch (...) {
    ::munmap(p, static_cast<std::size_t>(size));
    throw;
  }
  std::shared_ptr<const std::string_view> shared(view, [](const std::string_view* v) {
    {
      std::lock_guard<std::mutex> lock(views().mutex);
      views().live.erase(v);
    }
    ::munmap(const_cast<char*>(v->data()), v->size());
    delete v;
  });
  // Registered only once the shared_ptr owns the view, so a failure before this point leaves
  // nothing in the set.
  std::lock_guard<std::mutex> lock(views().mutex);
  views().live.insert(view);
  return shared;
}

void PosixPlatform::trim_memory() {
  {
    // Read-only pages of a file: dropped here, read back from the file cache.
    std::lock_guard<std::mutex> lock(views().mutex);
    for (const std::string_view* v : views().live)
      ::madvise(const_cast<char*>(v->data()), v->size(), MADV_DONTNEED);
  }
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

Status PosixPlatform::write_file_flushed(const std::string& path, std::string_view bytes) {
  // O_TRUNC rewrites an existing file in place; a crash mid-write leaves it short. Callers that
  // need the old contents kept write elsewhere and use replace_file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno_error("無法建立 " + path, errno);
  return write_and_close(fd, bytes, path, true);
}

Status PosixPlatform::write_new_file(const std::string& path, std::string_view bytes) {
  // O_EXCL with O_NOFOLLOW fails with EEXIST on anything at the path, a symlink included, so
  // nothing existing is written through.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno_error("無法建立 " + path, errno);
  return write_and_close(fd, bytes, path, true);
}

Status PosixPlatform::replace_file(const std::string& from, const std::string& to) {
  // A folder that cannot be opened or synced is ignored: the rename has already happened, so the
  // result is still success.
  if (::rename(from.c_str(), to.c_str()) != 0) return errno_error("無法取代 " + to, errno);
  // The rename itself must reach the disk: sync the folder that holds it.
  int dfd = ::open(parent_folder(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

std::string PosixPlatform::link_target(const std::string& path) {
  // As the system resolves them, with its limit on links in a row; a longer
  // chain (a loop) is replaced as it stands.
  std::string at = path;
  // Example: "dir/l" linking to "t" continues at "dir/t", and a link to "/x" continues at "/x".
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    // A link's st_size is its target's length; 0 falls back to 255. The extra byte lets a target
    // that fills the buffer be caught as cut short.
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    // A failed or cut-short readlink gives back the original path, not a link partway along the
    // chain.
    if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return path;
    to.resize(static_cast<std::size_t>(n));
    at = to.front() == '/' ? to : parent_folder(at) + "/" + to;
  }
  return path;
}

Status PosixPlatform::move_file(const std::string& from, const std::string& to) {
  // link + unlink never replaces an existing target.
  if (::link(from.c_str(), to.c_str()) != 0) {
    int e = errno;
    if (e == EEXIST) return errno_error("已有檔案 " + to, e);
    // Filesystems without hard links: fall back to a checked rename.
    if (path_exists(to)) return errno_error("已有檔案 " + to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) return errno_error("無法搬移 " + from, errno);
    return {};
  }
  // If the source cannot be removed, the new name is removed again so the file stays under one
  // name, and the unlink's errno is reported.
  if (::unlink(from.c_str()) != 0) {
    int e = errno;
    ::unlink(to.c_str());
    return errno_error("無法搬移 " + from, e);
  }
  return {};
}

bool PosixPlatform::path_exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixPlatform::is_directory(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status PosixPlatform::remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return errno_error("無法刪除 " + path, errno);
  return {};
}

Status PosixPlatform::create_directory(const std::string& path) {
  // EEXIST is accepted here; the check below then turns a file already at the path into ENOTDIR.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    return errno_error("無法建立資料夾 " + path, errno);
  if (!is_directory(path)) return Error{"不是資料夾：" + path, ENOTDIR};
  return {};
}

Status PosixPlatform::create_new_directory(const std::string& path) {
  // mkdir never follows a link at the last component and fails on anything there.
  if (::mkdir(path.c_str(), 0700) != 0) return errno_error("無法建立資料夾 " + path, errno);
  return {};
}

Result<std::vector<std::string>> PosixPlatform::list_directory(const std::string& path) {
  // O_NOFOLLOW refuses a symlink at the path itself, so only a real folder is listed.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno_error("無法讀取資料夾 " + path, errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int e = errno;
    ::close(fd);
    return errno_error("無法讀取資料夾 " + path, e);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; errno, cleared before each call, tells
    // them apart.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) break;
    std::string_view name = d->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int e = errno;
  ::closedir(dir);
  if (e != 0) return errno_error("無法讀取資料夾 " + path, e);
  // Names come in readdir's order, unsorted, without "." and "..".
  return names;
}

Status PosixPlatform::remove_directory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return errno_error("無法刪除資料夾 " + path, errno);
  return {};
}

}  // namespace kv
