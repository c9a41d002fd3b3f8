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

}  // namespace tessan::fileset
