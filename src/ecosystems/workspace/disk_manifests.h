// Workspace declarations read straight from disk, for directories above the
// scan root that no file set covers. Every read is bounded (2 MiB) and
// never follows a symbolic link in the last component, so that nothing
// outside the directory named is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/manifest.h"

namespace tessan::ecosystems::workspace {

/// The `[tool.uv.workspace]` table of the pyproject.toml at `path`; nothing,
/// silently, when the file is unreadable, too large, not UTF-8, not a valid
/// pyproject.toml, or has no such table.
std::optional<python::manifest::UvWorkspace> read_workspace_table(const std::string& path);

/// The Node workspace patterns declared in `dir` by package.json
/// (`workspaces`, any value) or pnpm-workspace.yaml (any readable text),
/// sorted byte-wise and unique; nothing when `dir` declares no workspace.
std::optional<std::vector<std::string>> read_node_workspace_patterns(const std::string& dir);

/// The directories from `rel` outward (`rel`, its parent, ... but never ""
/// itself) whose `base/d/manifest` is an existing regular file. `rel` is a
/// relative directory without empty, `.` or `..` components.
std::vector<std::string> manifest_ancestors(const std::string& base, std::string_view rel,
                                            std::string_view manifest);

}  // namespace tessan::ecosystems::workspace
