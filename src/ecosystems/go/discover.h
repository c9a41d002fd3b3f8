// Go modules: a go.mod and the `main` packages beside it.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::go {

/// The module of each directory in `dirs` (file-set notation) holding a
/// go.mod. A module is an application when it requires a web framework
/// or one of its `main` packages starts an HTTP server itself; every
/// module is returned, with `serves_without_framework` set for the latter.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs);

}  // namespace tessan::ecosystems::go
