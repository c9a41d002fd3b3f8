// Which project owns each file: the nearest enclosing directory that holds a
// project manifest of either ecosystem, so that a project nested inside a
// Node package keeps its own files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/boundary/project_directories.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::node {

/// Owned paths by project directory ("" for the scan root), each list in
/// path order. Paths without an owner are left out. The views point into
/// the file set.
using OwnedFiles = std::map<std::string, std::vector<std::string_view>, std::less<>>;

OwnedFiles own_files_by_project(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects);

/// The same, kept to the project directories in `wanted` (sorted, each one
/// of `projects`); the files of any other project's tree that holds none
/// of them are passed over without a look.
OwnedFiles own_files_by_project(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects,
                                const std::vector<std::string>& wanted);

}  // namespace tessan::ecosystems::node
