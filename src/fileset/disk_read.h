// Bounded, non-blocking reads of disk files, shared by the walk and the disk
// file set. Every open uses O_NONBLOCK (a FIFO or device must not hang the
// read) and O_CLOEXEC, and only a regular file (checked with fstat on the
// open descriptor) is read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessan::fileset {

/// `openat(dir_fd, path, flags)`, retried while a signal interrupts it.
int openat_retrying(int dir_fd, const char* path, int flags);

/// Reads the regular file open on `fd` up to the 2 MiB bound; nothing when
/// it is not a regular file, cannot be read, or is larger. Does not close.
/// `listed_size` is the size a walk has just seen for this regular file:
/// the read asks `fstat` only when the bytes read differ from it. A file
/// swapped since for something else still reads no further than the bound
/// and never blocks (every open is non-blocking).
std::optional<std::string> read_open_file(int fd, std::optional<uint64_t> listed_size = std::nullopt);

/// The identity of the directory a walk or a read is confined to.
struct RootId {
  dev_t dev = 0;
  ino_t ino = 0;
};

/// The identity of the directory open on `fd`, or nothing.
std::optional<RootId> root_id(int fd);

/// Whether the entry `name` of the open directory `dir_fd` (symbolic links
/// followed to their final target) is `root` or lies below it. Works from
/// descriptors only (readlinkat(2) and `..` lookups), so no path length
/// limit applies. False when the entry or a link on the way is missing.
bool lies_under(int dir_fd, std::string_view name, const RootId& root);

/// Reads `relative` (a `/`-separated path without `.` or `..` components)
/// below the open directory `dir_fd`, which lies inside `root`. Without
/// `follow_links` no component may be a symbolic link, so a path swapped for
/// a link cannot lead the read out of the tree; with them a link is
/// followed only to a target inside `root`. Relative opens throughout: no
/// path length limit applies.
std::optional<std::string> read_below(int dir_fd, std::string_view relative, bool follow_links, const RootId& root,
                                      std::optional<uint64_t> listed_size = std::nullopt);

}  // namespace tessan::fileset
