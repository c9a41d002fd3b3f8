// Moving a scan up to the workspace root that claims its directory.
//
// The ancestors are those of the root made absolute against the working
// directory, taken lexically: a directory named relatively ("." inside a
// member, or "apps/api") climbs exactly as far as the same directory named
// absolutely, and a root reached through a symbolic link climbs through the
// link's own parents, never its target's.

#include <sys/stat.h>

#include <algorithm>

#include "ecosystems/node/workspace/patterns.h"
#include "ecosystems/workspace/disk_manifests.h"
#include "ecosystems/workspace/lexical_path.h"
#include "ecosystems/workspace/members.h"
#include "ecosystems/workspace/workspace.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::workspace {

namespace {

using python::manifest::UvWorkspace;

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether two paths lead to the same directory. A `..` after a link in the
// root's text names the link target's parent, which the lexical reading of
// the text does not: such a root has no ancestors the search could trust.
bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A directory that declares a workspace of a selected ecosystem.
struct Declaration {
  std::optional<UvWorkspace> uv;
  std::optional<std::vector<std::string>> node;
  bool any() const { return uv.has_value() || node.has_value(); }
};

Declaration read_declaration(const std::string& dir, bool python, bool node) {
  Declaration out;
  if (python) out.uv = read_workspace_table(join_path(dir, "pyproject.toml"));
  if (node) out.node = read_node_workspace_patterns(dir);
  return out;
}

bool any_glob_matches(const std::optional<std::vector<std::string>>& globs, std::string_view dir) {
  if (!globs) return false;
  return std::any_of(globs->begin(), globs->end(), [&](const std::string& glob) { return glob_matches(glob, dir); });
}

// uv: the root belongs when some directory holding a pyproject.toml, from
// the root outward, is matched by `members` and by no `exclude`.
bool uv_claims(const std::string& candidate, std::string_view rel, const UvWorkspace& table) {
  for (const std::string& dir : manifest_ancestors(candidate, rel, "pyproject.toml")) {
    const std::string text = text::lossy_utf8(dir);
    if (!any_glob_matches(table.exclude, text) && any_glob_matches(table.members, text)) return true;
  }
  return false;
}

// Node: each directory holding a package.json, from the root outward, is
// out when a `!` pattern matches it and in when another pattern does.
bool node_claims(const std::string& candidate, std::string_view rel, const std::vector<std::string>& patterns) {
  for (const std::string& dir : manifest_ancestors(candidate, rel, "package.json")) {
    const std::string text = text::lossy_utf8(dir);
    const bool negated = std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
      return p.starts_with('!') && node::workspace_pattern_matches(std::string_view(p).substr(1), text);
    });
    if (negated) continue;
    const bool included = std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
      return !p.starts_with('!') && node::workspace_pattern_matches(p, text);
    });
    if (included) return true;
  }
  return false;
}

std::string levels_up(size_t levels) {
  std::string out;
  for (size_t i = 0; i < levels; ++i) out += i == 0 ? ".." : "/..";
  return out;
}

}  // namespace

EffectiveRoot discover_upward(const std::string& root, bool python, bool node) {
  EffectiveRoot unchanged{root, ".", "."};
  if (!is_directory(root)) return unchanged;
  if (read_declaration(root, python, node).any()) return unchanged;

  const std::optional<std::vector<std::string>> components = absolute_components(root);
  if (!components) return unchanged;
  const size_t depth = components->size();
  if (!same_directory(root, join_absolute(*components, depth))) return unchanged;
  const size_t nearest_allowed = depth > kMaxAncestors ? depth - kMaxAncestors : 0;
  for (size_t kept = depth; kept-- > nearest_allowed;) {
    const std::string candidate = join_absolute(*components, kept);
    const Declaration found = read_declaration(candidate, python, node);
    if (!found.any()) continue;
    // The nearest declaration decides; a farther one is never consulted.
    const std::string rel = join_relative(*components, kept);
    const bool member = (found.uv && uv_claims(candidate, rel, *found.uv)) ||
                        (found.node && node_claims(candidate, rel, *found.node));
    if (!member) return unchanged;
    return EffectiveRoot{candidate, levels_up(depth - kept), text::lossy_utf8(rel)};
  }
  return unchanged;
}

}  // namespace tessan::ecosystems::workspace
