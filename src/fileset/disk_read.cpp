#include "fileset/disk_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<std::string> read_open_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // One byte beyond the bound tells a file that grew past it since fstat.
  constexpr size_t kLimit = kMaxDiskReadBytes + 1;
  std::string out;
  out.resize(std::min<uint64_t>(static_cast<uint64_t>(st.st_size) + 1, kLimit));
  size_t used = 0;
  while (used < kLimit) {
    if (used == out.size()) out.resize(std::min(kLimit, out.size() * 2 + 4096));
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > kMaxDiskReadBytes) return std::nullopt;
  out.resize(used);
  return out;
}

std::optional<std::string> read_below(int dir_fd, std::string_view relative, bool follow_links) {
  const int no_follow = follow_links ? 0 : O_NOFOLLOW;
  std::optional<Fd> current;
  int at = dir_fd;
  while (true) {
    const size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    if (slash == std::string_view::npos) {
      Fd file(openat_retrying(at, component.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | no_follow));
      if (file.get() < 0) return std::nullopt;
      return read_open_file(file.get());
    }
    const int next = openat_retrying(at, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow);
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

std::optional<std::string> resolve(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace tessan::fileset
