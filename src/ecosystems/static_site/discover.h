// Static sites that no other manifest describes: Hugo sites, and a plain
// `index.html` at the repository root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::static_site {

/// The Hugo site of each directory in `config_dirs` (holding hugo.toml,
/// hugo.yaml, hugo.json or config.toml): a `hugo.*` file, or a config.toml
/// that sets `baseURL`, beside a `content/` directory. Themes and their
/// example sites are not sites of the repository.
std::vector<stacks::RawStackProject> discover_hugo(const fileset::FileSet& files,
                                                   const std::vector<std::string>& config_dirs);

/// The root `index.html` as a site, when the root holds one. The caller
/// keeps it only when nothing else is found at the root.
std::optional<stacks::RawStackProject> root_page(const fileset::FileSet& files);

}  // namespace tessan::ecosystems::static_site
