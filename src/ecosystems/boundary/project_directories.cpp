#include "ecosystems/boundary/project_directories.h"

#include <algorithm>
#include <string_view>

namespace tessan::ecosystems::boundary {

// One pass over the files, testing each file name against every manifest
// name, rather than one pass per manifest name.
ProjectDirectorySet project_directories(const fileset::FileSet& files) {
  ProjectDirectorySet dirs;
  for (const auto& [file, size] : files.files()) {
    const std::string_view path = file;
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (std::find(std::begin(kProjectManifestNames), std::end(kProjectManifestNames), name) ==
        std::end(kProjectManifestNames)) {
      continue;
    }
    const std::string_view dir = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    dirs.emplace_hint(dirs.end(), dir);
  }
  return dirs;
}

}  // namespace tessan::ecosystems::boundary
