// How each Node package manager installs, runs a package script and runs a
// dependency's program, for a package alone or a workspace member run from
// its workspace root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ecosystems/node/discovery.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

/// Where a package's commands run from.
struct NodeSite {
  std::string manager = "npm";  ///< npm, pnpm, yarn or bun
  /// The yarn of the package is version 2 or later.
  bool modern_yarn = false;
  /// The package's directory ("." for the root).
  std::string package_dir = ".";
  std::optional<std::string> package_name;
  /// The workspace root the package is a member of, when it is one.
  std::optional<std::string> workspace_dir;
};

/// The manager of `package` (its own `packageManager` or lock files, else
/// its workspace's, else npm) and its workspace, if it is a member of one.
NodeSite node_site(const fileset::FileSet& files, const node::RawNodePackage& package,
                   const node::RawNodeWorkspace* workspace);

/// The install, run where the lock file is: the workspace root for a
/// member. Frozen to the lock file when there is one.
model::Command node_install(const fileset::FileSet& files, const NodeSite& site);

/// `script` of the package through its manager; a member's runs from the
/// workspace root with the manager's member selection.
model::Command node_run_script(const NodeSite& site, std::string_view script, std::string source_path);

/// A program of the package's dependencies (`next start`), run in the
/// package's directory through the manager.
model::Command node_run_program(const NodeSite& site, std::string_view words);

}  // namespace tessan::ecosystems::plan
