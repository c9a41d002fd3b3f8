// Which directories of a repository hold a project manifest of either
// ecosystem. A source file belongs to the nearest such directory above it,
// so that a project nested inside another keeps its own files.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "fileset/file_set.h"

namespace tessan::ecosystems::boundary {

/// Directories in the file set's notation ("" for the scan root), ordered
/// byte-wise, without duplicates.
using ProjectDirectorySet = std::set<std::string, std::less<>>;

/// The manifest names that make a directory a project directory, compared
/// exactly (case-sensitively).
inline constexpr std::string_view kProjectManifestNames[] = {
    "package.json", "pyproject.toml", "requirements.txt", "Pipfile", "setup.py", "manage.py",
};

/// Whether a file of this name makes its directory a project directory.
bool is_project_manifest_name(std::string_view name);

/// Every directory that holds one of the project manifests. Reads no
/// content and records no file request.
ProjectDirectorySet project_directories(const fileset::FileSet& files);

}  // namespace tessan::ecosystems::boundary
