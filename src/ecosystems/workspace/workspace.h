// Workspace roots: moving a scan up to the workspace that claims its root,
// and the Workspace record of the effective root.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::workspace {

struct EffectiveRoot {
  std::string root;                 ///< the directory the walk starts from (file-system bytes)
  std::string upload_root = ".";    ///< from the given root up to `root`
  std::string scan_origin = ".";    ///< the given root relative to `root`
};

/// How many directories above the scan root the upward search visits.
inline constexpr size_t kMaxAncestors = 16;

/// The nearest ancestor of `root` (at most kMaxAncestors up) that declares a
/// uv workspace (if `python`) or a Node workspace (if `node`), when it claims
/// `root` as a member. Relative roots climb from the working directory.
/// Never fails: every problem yields the unchanged root.
EffectiveRoot discover_upward(const std::string& root, bool python, bool node);

/// Every workspace of the scan: `root` (the effective root's, when there is
/// one) first, then each Node workspace rooted in a subdirectory (when
/// `node`), in directory order. A nested one has its directory as `path`
/// and leads its members, which stay relative to the effective root; its
/// kind is its package manager's name, or "node".
std::vector<model::Workspace> all_workspaces(const std::optional<model::Workspace>& root,
                                             const node::RawNodeDiscovery& node_discovery, bool node);

/// The workspace declared at the effective root, with its diagnostics.
std::pair<std::vector<model::Diagnostic>, std::optional<model::Workspace>> discover_at_root(
    const fileset::FileSet& files, const node::RawNodeDiscovery& node_discovery, bool python, bool node);

}  // namespace tessan::ecosystems::workspace
