/*
 * Expands a uv workspace table over the directories of a file set. The candidates are all
 * non-root, non-hidden directories above the listed files. Each member glob is tried against every
 * candidate and excludes are removed; a match without a pyproject.toml yields TS400, and a glob
 * that matches nothing yields TS402. Members that declare a workspace themselves yield TS401, and
 * the list ends sorted with "." first.
 */
#include "ecosystems/workspace/members.h"

#include <algorithm>
#include <set>

#include "diag/diagnostics.h"
#include "lib/glob/glob.h"

namespace tessan::ecosystems::workspace {

namespace {

bool has_hidden_component(std::string_view dir) {
  size_t start = 0;
  while (true) {
    // Tests the first byte of each component, so "a/.git/b" is hidden and "a/b.c" is not.
    if (start < dir.size() && dir[start] == '.') return true;
    const size_t slash = dir.find('/', start);
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// Every directory above some listed file, the root excluded, without the
// ones inside a hidden directory; sorted.
std::vector<std::string> candidate_directories(const fileset::FileSet& files) {
  std::set<std::string, std::less<>> dirs;
  for (const auto& [path, size] : files.files()) {
    std::string_view dir = path;
    while (true) {
      // Climbs from the file's own directory: "a/b/c.txt" adds "a/b" and then "a"; a file at the
      // root adds nothing.
      const size_t slash = dir.rfind('/');
      if (slash == std::string_view::npos) break;
      dir = dir.substr(0, slash);
      // A known directory has had its ancestors added already.
      if (!dirs.emplace(dir).second) break;
    }
  }
  std::vector<std::string> out;
  for (const std::string& dir : dirs) {
    if (!has_hidden_component(dir)) out.push_back(dir);
  }
  return out;
}

bool excluded(const python::manifest::UvWorkspace& table, std::string_view dir) {
  // A table without an exclude list excludes no directory.
  if (!table.exclude) return false;
  return std::any_of(table.exclude->begin(), table.exclude->end(),
                     [&](const std::string& glob) { return glob_matches(glob, dir); });
}

bool declares_workspace(const fileset::FileSet& files, const std::string& path) {
  const std::optional<std::string> text = files.read_str(path);
  return text && python::manifest::uv_workspace_table(*text).has_value();
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view path) {
  return glob::member_glob_matches(pattern, path);
}

UvMembers expand_workspace(const fileset::FileSet& files, const python::manifest::UvWorkspace& table) {
  UvMembers out;
  out.members.push_back(".");
  std::set<std::string, std::less<>> seen;
  const std::vector<std::string> candidates = candidate_directories(files);
  const std::vector<std::string> with_pyproject = files.dirs_with("pyproject.toml");
  const auto holds_pyproject = [&](const std::string& dir) {
    // binary_search needs dirs_with to return its directories sorted, in the same order as
    // std::string comparison.
    return std::binary_search(with_pyproject.begin(), with_pyproject.end(), dir);
  };

  for (const std::string& glob : table.members.value_or(std::vector<std::string>{})) {
    // A glob that does not compile matches no candidate, so it ends in TS402.
    const std::optional<glob::Pattern> pattern = glob::compile_member_glob(glob);
    bool counted = false;
    for (const std::string& dir : candidates) {
      if (!pattern || !pattern->matches(dir) || excluded(table, dir)) continue;
      // Set even when the directory lacks a pyproject.toml, so such a glob gets one TS400 per
      // matched directory but no TS402.
      counted = true;
      if (!holds_pyproject(dir)) {
        out.diagnostics.push_back(diag::ts400(".", dir));
      } else if (seen.insert(dir).second) {
        out.members.push_back(dir);
      }
    }
    if (!counted) out.diagnostics.push_back(diag::ts402(".", glob));
  }

  for (const std::string& member : out.members) {
    if (member == ".") continue;
    // Only directories accepted as members are checked; the root "." is skipped because it holds
    // the table being expanded.
    if (declares_workspace(files, member + "/pyproject.toml")) {
      out.diagnostics.push_back(diag::of("TS401", {}, member));
    }
  }
  sort_members(out.members);
  return out;
}

void sort_members(std::vector<std::string>& members) {
  std::sort(members.begin(), members.end(), [](const std::string& a, const std::string& b) {
    // "." sorts before every other string, and two "." compare equal, which keeps this a strict
    // weak ordering.
    if (a == "." || b == ".") return a == "." && b != ".";
    return a < b;
  });
  // Repeats are adjacent after the sort, so unique removes them all.
  members.erase(std::unique(members.begin(), members.end()), members.end());
}

}  // namespace tessan::ecosystems::workspace
