#include "fileset/disk_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// openat2(2) where the headers know it; elsewhere every read takes the
// component-by-component path.
#if __has_include(<linux/openat2.h>) && defined(SYS_openat2)
#include <linux/openat2.h>
#define TESSAN_HAVE_OPENAT2 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "fileset/file_set.h"

namespace tessan::fileset {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int openat_retrying(int dir_fd, const char* path, int flags) {
  int fd;
  do {
    fd = ::openat(dir_fd, path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<std::string> read_open_file(int fd, std::optional<uint64_t> listed_size) {
  uint64_t size;
  if (listed_size) {
    size = *listed_size;
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    size = static_cast<uint64_t>(st.st_size);
  }
  // One byte beyond the bound tells a file that grew past it since it was
  // sized.
  constexpr size_t kLimit = kMaxDiskReadBytes + 1;
  std::string out;
  out.resize(std::min<uint64_t>(size + 1, kLimit));
  size_t used = 0;
  while (used < kLimit) {
    if (used == out.size()) out.resize(std::min(kLimit, out.size() * 2 + 4096));
    const size_t wanted = out.size() - used;
    const ssize_t n = ::read(fd, out.data() + used, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    // Asking for one byte more than the known size and reading short
    // after that size is the end: the read that would only confirm it is
    // spared. (A short read before it, as some file systems give, goes on.)
    if (static_cast<size_t>(n) < wanted && used >= size) break;
  }
  if (used > kMaxDiskReadBytes) return std::nullopt;
  // Bytes other than the listed size mean the file changed since the walk,
  // perhaps into a FIFO or a device: only a regular file is read.
  if (listed_size && used != size) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  }
  out.resize(used);
  return out;
}

std::optional<RootId> root_id(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return RootId{st.st_dev, st.st_ino};
}

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // for lookups only
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// As many links as Linux follows in one lookup (path_resolution(7)).
constexpr int kMaxLinkHops = 40;

bool is_root(const struct stat& st, const RootId& root) { return st.st_dev == root.dev && st.st_ino == root.ino; }

// Whether the directory open on `fd` is `root` or below it: climbs `..`
// until it meets the root or the top of the file system.
bool dir_lies_under(int fd, const RootId& root) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  std::optional<Fd> current;
  int at = fd;
  while (!is_root(st, root)) {
    const int parent = openat_retrying(at, "..", kPathFlags);
    if (parent < 0) return false;
    current.emplace(parent);
    at = parent;
    struct stat up;
    if (::fstat(at, &up) != 0) return false;
    if (up.st_dev == st.st_dev && up.st_ino == st.st_ino) return false;  // the top: `..` is itself
    st = up;
  }
  return true;
}

bool lies_under_hops(int dir_fd, std::string_view name, const RootId& root, int hops) {
  if (name.empty() || name == ".") return dir_lies_under(dir_fd, root);
  const std::string entry(name);
  if (name == "..") {
    Fd parent(openat_retrying(dir_fd, "..", kPathFlags));
    return parent.get() >= 0 && dir_lies_under(parent.get(), root);
  }
  struct stat st;
  if (::fstatat(dir_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return is_root(st, root) || dir_lies_under(dir_fd, root);
  if (hops >= kMaxLinkHops) return false;
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  ssize_t n;
  while ((n = ::readlinkat(dir_fd, entry.c_str(), target.data(), target.size())) ==
         static_cast<ssize_t>(target.size())) {
    target.resize(target.size() * 2);  // the link grew since it was looked at
  }
  if (n <= 0) return false;
  target.resize(static_cast<size_t>(n));
  // The link's own directory part is looked up in one step (its text is
  // bounded by the system's link size); its last component may be a link
  // again and is followed the same way.
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return lies_under_hops(dir_fd, target, root, hops + 1);
  const std::string head = slash == 0 ? std::string("/") : target.substr(0, slash);
  Fd dir(openat_retrying(dir_fd, head.c_str(), kPathFlags));
  return dir.get() >= 0 && lies_under_hops(dir.get(), std::string_view(target).substr(slash + 1), root, hops + 1);
}

#ifdef TESSAN_HAVE_OPENAT2
// openat2(2) with the given resolve flags.
int openat2_retrying(int dir_fd, const std::string& path, int flags, uint64_t resolve) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = resolve;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  return static_cast<int>(fd);
}

// Errors after which the one-step open says nothing about the path, so the
// component-by-component open decides: no openat2 in this kernel (or a
// sandbox refuses it), a path too long for one lookup, or a link that
// leaves the directory and may come back into the root.
bool needs_slow_open(int err) {
  return err == ENOSYS || err == EPERM || err == E2BIG || err == ENAMETOOLONG || err == EXDEV;
}
#endif

// Whether every component of `relative` is a name: not empty, `.` or `..`.
bool only_names(std::string_view relative) {
  size_t start = 0;
  while (true) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view component = relative.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == relative.size()) return true;
    start = end + 1;
  }
}

}  // namespace

bool lies_under(int dir_fd, std::string_view name, const RootId& root) {
  return lies_under_hops(dir_fd, name, root, 0);
}

std::optional<std::string> read_below(int dir_fd, std::string_view relative, bool follow_links, const RootId& root,
                                      std::optional<uint64_t> listed_size) {
  if (!only_names(relative)) return std::nullopt;
  const int no_follow = follow_links ? 0 : O_NOFOLLOW;
#ifdef TESSAN_HAVE_OPENAT2
  // One lookup for the whole path when the kernel can keep it below the
  // directory: RESOLVE_BENEATH refuses `..` and absolute links that leave
  // it, RESOLVE_NO_SYMLINKS any link at all.
  {
    const std::string path(relative);
    const uint64_t resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (follow_links ? 0 : RESOLVE_NO_SYMLINKS);
    const int fd = openat2_retrying(dir_fd, path, kFileFlags | no_follow, resolve);
    if (fd >= 0) {
      Fd file(fd);
      return read_open_file(file.get(), listed_size);
    }
    if (!needs_slow_open(errno) || (errno == EXDEV && !follow_links)) return std::nullopt;
  }
#endif
  std::optional<Fd> current;
  int at = dir_fd;
  while (true) {
    const size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    if (slash == std::string_view::npos) {
      if (follow_links && !lies_under(at, component, root)) return std::nullopt;
      Fd file(openat_retrying(at, component.c_str(), kFileFlags | no_follow));
      if (file.get() < 0) return std::nullopt;
      return read_open_file(file.get(), listed_size);
    }
    const int next = openat_retrying(at, component.c_str(), kDirFlags | no_follow);
    if (next < 0) return std::nullopt;
    current.emplace(next);
    at = next;
    relative.remove_prefix(slash + 1);
  }
}

std::optional<std::string> read_bounded_bytes(const std::string& path, bool follow_links) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
  Fd file(openat_retrying(AT_FDCWD, path.c_str(), flags));
  if (file.get() < 0) return std::nullopt;
  return read_open_file(file.get());
}

bool is_lfs_pointer(std::string_view bytes) {
  // The first line of a version 1 pointer, as the Git LFS pointer file format defines it.
  static constexpr std::string_view kFirstLine = "version https://git-lfs.github.com/spec/v1";
  static_assert(kFirstLine.size() == 42);
  return bytes.starts_with(kFirstLine);
}

}  // namespace tessan::fileset
