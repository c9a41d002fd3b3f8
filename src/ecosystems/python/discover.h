// The Python ecosystem's entry point.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::python {

/// Finds and analyses every Python project of the file set. `filter` (the
/// resolved application_dir, "" for the root) or else `origin` only selects
/// which project receives `entrypoint`.
std::vector<Project> discover(const fileset::FileSet& files, const std::optional<std::string>& filter,
                              std::string_view origin, const std::optional<std::string>& entrypoint);

}  // namespace tessan::ecosystems::python
