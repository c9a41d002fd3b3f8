#include "ecosystems/boundary/project_directories.h"

namespace tessan::ecosystems::boundary {

ProjectDirectorySet project_directories(const fileset::FileSet& files) {
  ProjectDirectorySet dirs;
  for (std::string_view name : kProjectManifestNames) {
    for (std::string& dir : files.dirs_with(name)) dirs.insert(std::move(dir));
  }
  return dirs;
}

}  // namespace tessan::ecosystems::boundary
