// Why an ignore file cannot be applied: the one place for these issue
// texts, on disk and in inventories. Its rules are then missing, so the set
// is incomplete, and the issue names the file so the caller can see which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessan::fileset {

/// "ignore file is larger than {bound} bytes"
std::string ignore_file_too_large(uint64_t bound);
/// The caller answered the request for the file with no content.
std::string ignore_file_declared_unavailable();

/// Why the ignore file `name` in the open directory `dir_fd` cannot be
/// read: not a regular file (a FIFO, a device, a socket), larger than the
/// 2 MiB bound, or the error of opening or reading it. Nothing for a
/// symbolic link, which stays silently absent like every link the walk
/// does not take.
std::optional<std::string> disk_ignore_file_problem(int dir_fd, const std::string& name);

}  // namespace tessan::fileset
