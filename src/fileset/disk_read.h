// Bounded, non-blocking reads of disk files, shared by the walk and the disk
// file set. Every open uses O_NONBLOCK (a FIFO or device must not hang the
// read) and O_CLOEXEC, and only a regular file (checked with fstat on the
// open descriptor) is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan::fileset {

/// `openat(dir_fd, path, flags)`, retried while a signal interrupts it.
int openat_retrying(int dir_fd, const char* path, int flags);

/// Reads the regular file open on `fd` up to the 2 MiB bound; nothing when
/// it is not a regular file, cannot be read, or is larger. Does not close.
std::optional<std::string> read_open_file(int fd);

/// Reads `relative` (a `/`-separated path without `.` or `..` components)
/// below the open directory `dir_fd`. Without `follow_links` no component
/// may be a symbolic link, so a path swapped for a link cannot lead the read
/// out of the tree.
std::optional<std::string> read_below(int dir_fd, std::string_view relative, bool follow_links);

/// The canonical absolute form of `path` (links resolved, see realpath(3)),
/// or nothing when it cannot be had.
std::optional<std::string> resolve(const std::string& path);

}  // namespace tessan::fileset
