// PHP projects: composer.json, and Laravel's `artisan` beside it.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::php {

/// The project of each directory in `dirs` holding a composer.json.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs);

}  // namespace tessan::ecosystems::php
