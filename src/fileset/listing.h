// Shallow listings of one directory of a file set: what lies directly in
// it, without visiting the paths of its subdirectories, so that asking every
// directory of a deep tree costs no more than the tree's paths.
#pragma once

#include <string_view>
#include <vector>

#include "fileset/file_set.h"

namespace tessan::fileset {

/// The paths directly in `dir` ("" for the root), not in a subdirectory, in
/// order.
std::vector<std::string_view> direct_files(const FileSet& files, std::string_view dir);

/// The names of the directories directly in `dir` that hold a listed path,
/// in the order of their paths ("a-b/" sorts before "a/").
std::vector<std::string_view> direct_subdirs(const FileSet& files, std::string_view dir);

}  // namespace tessan::fileset
