// Dart projects: pubspec.yaml. Only Flutter applications with a web
// target are deployed to the web.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::dart {

/// The project of each directory in `dirs` holding a pubspec.yaml.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs);

}  // namespace tessan::ecosystems::dart
