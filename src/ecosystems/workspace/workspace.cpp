// The Workspace record of the effective root: a uv table, a Node workspace
// found by Node discovery, or both ("mixed").

#include "ecosystems/workspace/workspace.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/workspace/members.h"

namespace tessan::ecosystems::workspace {

namespace {

std::optional<python::manifest::UvWorkspace> root_uv_table(const fileset::FileSet& files) {
  // Only the root pyproject.toml is read; a missing file, or one without the table, gives no uv
  // workspace.
  const std::optional<std::string> text = files.read_str("pyproject.toml");
  if (!text) return std::nullopt;
  return python::manifest::uv_workspace_table(*text);
}

const node::RawNodeWorkspace* root_node_workspace(const node::RawNodeDiscovery& discovery) {
  for (const node::RawNodeWorkspace& workspace : discovery.workspaces) {
    // Returns a pointer into `discovery`, which must outlive its use; only the first workspace
    // with dir "." is taken.
    if (workspace.dir == ".") return &workspace;
  }
  return nullptr;
}

model::Workspace workspace_record(std::string kind, std::vector<std::string> members, std::string path = ".") {
  model::Workspace out;
  out.kind = std::move(kind);
  out.path = std::move(path);
  out.members = std::move(members);
  return out;
}

std::string node_kind(const node::RawNodeWorkspace& workspace) {
  // A package manager with an empty name counts as none, giving "node".
  const bool named = workspace.package_manager && !workspace.package_manager->name.empty();
  return named ? workspace.package_manager->name : "node";
}

model::Workspace nested_record(const node::RawNodeWorkspace& workspace) {
  std::vector<std::string> members = workspace.members;
  // Sorted and de-duplicated, then the workspace's own directory moves to the front: members
  // {"web/b", "web", "web/a"} with dir "web" become {"web", "web/a", "web/b"}.
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  // The workspace's own directory leads, as "." does at the root.
  std::erase(members, workspace.dir);
  members.insert(members.begin(), workspace.dir);
  return workspace_record(node_kind(workspace), std::move(members), workspace.dir);
}

}  // namespace

std::pair<std::vector<model::Diagnostic>, std::optional<model::Workspace>> discover_at_root(
    const fileset::FileSet& files, const node::RawNodeDiscovery& node_discovery, bool python, bool node) {
  std::vector<model::Diagnostic> diagnostics;
  std::optional<model::Workspace> workspace;

  if (python) {
    if (const auto table = root_uv_table(files)) {
      UvMembers uv = expand_workspace(files, *table);
      // Replaces the still empty list, so uv's diagnostics come before any Node TS402.
      diagnostics = std::move(uv.diagnostics);
      workspace = workspace_record("uv", std::move(uv.members));
    }
  }

  const node::RawNodeWorkspace* node_root = node ? root_node_workspace(node_discovery) : nullptr;
  // Without a Node workspace at the root, the uv result, or nothing, is the answer.
  if (node_root == nullptr) return {std::move(diagnostics), std::move(workspace)};

  // A Node pattern that matched nothing gets the same TS402 as an unmatched uv glob.
  for (const std::string& pattern : node_root->unmatched) diagnostics.push_back(diag::ts402(".", pattern));
  if (!workspace) {
    workspace = workspace_record(node_kind(*node_root), {"."});
  } else {
    // Both ecosystems declare a workspace here: one record of kind "mixed" takes the members of
    // both.
    workspace->kind = "mixed";
  }
  workspace->members.insert(workspace->members.end(), node_root->members.begin(), node_root->members.end());
  // Puts "." back in front and drops members listed by both uv and Node.
  sort_members(workspace->members);
  return {std::move(diagnostics), std::move(workspace)};
}

std::vector<model::Workspace> all_workspaces(const std::optional<model::Workspace>& root,
                                             const node::RawNodeDiscovery& node_discovery, bool node) {
  std::vector<model::Workspace> out;
  if (root) out.push_back(*root);
  if (!node) return out;
  // Node discovery lists its workspaces in directory order.
  for (const node::RawNodeWorkspace& workspace : node_discovery.workspaces) {
    // The root workspace is already first when given, so dir "." is skipped to avoid listing it
    // twice.
    if (workspace.dir != ".") out.push_back(nested_record(workspace));
  }
  return out;
}

}  // namespace tessan::ecosystems::workspace
