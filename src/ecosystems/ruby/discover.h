// Ruby projects: a Gemfile, with `.ruby-version` and `config.ru` beside it.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::ruby {

/// The project of each directory in `dirs` holding a Gemfile. A Jekyll
/// site (the `jekyll` gem and a `_config.yml`) is one of them.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs);

}  // namespace tessan::ecosystems::ruby
