// Building a file set by walking a directory on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileset/file_set.h"

namespace tessan::fileset {

/// Walks `root` depth-first in byte order of names under the pruning rules,
/// the ignore files and the limits. Never fails: problems become issues.
std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files,
                                 std::optional<uint64_t> max_depth);

/// As above, on at most `threads` threads (all of them joined before it
/// returns): subtrees are walked in parallel and put together in the serial
/// order, so the result is the serial walk's. Links followed mean one
/// thread; so does a `max_files` budget the tree turns out to exceed (the
/// threads give up and one thread walks again, to cut where it cuts).
std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth,
                                 unsigned threads);

/// As above on every core, also reading each listed file named one of
/// `read_ahead` while its directory is open (a read by one name, where a
/// read later goes through every directory of the path): the analysis
/// reads such a file from the set without going to the disk again.
std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t> max_files, bool follow_symlinks,
                                 const std::vector<std::string>& extra_ignore_files, std::optional<uint64_t> max_depth,
                                 const std::vector<std::string>& read_ahead);

/// The cores this process may run on (at least one).
unsigned available_cores();

}  // namespace tessan::fileset
