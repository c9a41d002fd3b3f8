#include "ecosystems/boundary/project_directories.h"

#include <algorithm>
#include <string_view>

#include "fileset/paths.h"

namespace tessan::ecosystems::boundary {

bool is_project_manifest_name(std::string_view name) {
  return std::find(std::begin(kProjectManifestNames), std::end(kProjectManifestNames), name) !=
         std::end(kProjectManifestNames);
}

// One pass over the files, testing each file name against every manifest
// name, rather than one pass per manifest name.
ProjectDirectorySet project_directories(const fileset::FileSet& files) {
  ProjectDirectorySet dirs;
  for (const auto& [file, size] : files.files()) {
    const auto [dir, name] = fileset::split_dir_name(file);
    if (is_project_manifest_name(name)) dirs.emplace_hint(dirs.end(), dir);
  }
  return dirs;
}

}  // namespace tessan::ecosystems::boundary
