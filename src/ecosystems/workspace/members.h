// uv workspace members: the member glob rule and the expansion of a
// `[tool.uv.workspace]` table over the directories of a file set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/manifest.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::workspace {

/// Whether the uv member or exclude glob `pattern` matches the directory
/// `path`: leading "./" removed, `*` and `?` within one component, ASCII
/// case folded, a leading `.` not special; an invalid glob matches nothing.
bool glob_matches(std::string_view pattern, std::string_view path);

/// The members of a uv workspace at the root of `files` ("." first), with
/// TS400, TS402 and TS401 in the order found.
struct UvMembers {
  std::vector<std::string> members;
  std::vector<model::Diagnostic> diagnostics;
};
UvMembers expand_workspace(const fileset::FileSet& files, const python::manifest::UvWorkspace& table);

/// Sorts member directories with "." first and the rest byte-wise, and
/// drops repeats.
void sort_members(std::vector<std::string>& members);

}  // namespace tessan::ecosystems::workspace
