/*
 * Builds the issue texts for an ignore file that cannot be applied. For a disk directory, it first
 * inspects the entry with `fstatat` without following links, then tries to open it.
 */
#include "fileset/ignore_file_problem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "fileset/disk_read.h"
#include "fileset/file_set.h"

namespace tessan::fileset {

namespace {

std::string unreadable(int err) {
  return "ignore file cannot be read: " + std::error_code(err, std::generic_category()).message();
}

}  // namespace

std::string ignore_file_too_large(uint64_t bound) {
  return "ignore file is larger than " + std::to_string(bound) + " bytes";
}

std::string ignore_file_declared_unavailable() { return "ignore file was declared unavailable"; }

std::optional<std::string> disk_ignore_file_problem(int dir_fd, const std::string& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return unreadable(errno);
  if (S_ISLNK(st.st_mode)) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return std::string("ignore file is not a regular file");
  // `st_size` is compared against the same 2 MiB bound that disk reads use, so the text names that
  // bound.
  if (static_cast<uint64_t>(st.st_size) > kMaxDiskReadBytes) return ignore_file_too_large(kMaxDiskReadBytes);
  const int fd = openat_retrying(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return unreadable(errno);
  ::close(fd);
  // Reached when the entry is a small regular file that opens without error; the descriptor is
  // closed at once and only this generic text remains.
  return std::string("ignore file cannot be read");
}

}  // namespace tessan::fileset
