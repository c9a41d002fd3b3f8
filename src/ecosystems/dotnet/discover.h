// .NET projects: a *.csproj, with global.json for the SDK pin.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::dotnet {

/// The project of each `.csproj` path in `project_files`, sorted by path;
/// one per directory, the first in path order that uses the Web SDK, else
/// the first.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files,
                                              const std::vector<std::string>& project_files);

}  // namespace tessan::ecosystems::dotnet
