/*
 * Marks package roles across the whole list of discovered packages. `mark_consumed_libraries`
 * counts, by name, how often the three dependency groups mention each package, sets `consumed`,
 * and outranks tentative signals of consumed packages, libraries and workspace roots.
 * `mark_templates` maps each directory to its package name and sets `not_deployed` for placeholder
 * directories and for directories inside a template directory of a create-* package.
 */
#include "ecosystems/node/package_roles.h"

#include <map>
#include <set>
#include <string_view>

namespace tessan::ecosystems::node {
namespace {

bool is_create_package(std::string_view name) {
  // "@scope/create-app" loses "@scope/" first; a lone "@scope" is never a create package, and
  // plain "create" lacks the hyphen.
  if (name.starts_with('@')) {
    const size_t slash = name.find('/');
    if (slash == std::string_view::npos) return false;
    name.remove_prefix(slash + 1);
  }
  return name.starts_with("create-");
}

bool is_template_dir_name(std::string_view name) {
  return name == "template" || name == "templates" || name.starts_with("template-");
}

/// Whether a component of `relative` (a path below a create-* package) is a
/// template directory.
bool passes_template_dir(std::string_view relative) {
  // Going up to the size itself lets the last component be checked.
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (is_template_dir_name(relative.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

bool has_placeholder(std::string_view dir) {
  return dir.find("{{") != std::string_view::npos || dir.find("}}") != std::string_view::npos;
}

/// Whether a `create-*` package contains `dir` with a template directory
/// between them.
bool below_create_template(std::string_view dir, const std::map<std::string_view, std::string_view>& names) {
  // Walks ancestors nearest first, and `slash > 0` stops before an empty ancestor. For
  // "p/create-x/templates/app", ancestor "p/create-x" leaves "templates/app", which passes if that
  // package is named create-*.
  for (size_t slash = dir.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = dir.rfind('/', slash - 1)) {
    const std::string_view ancestor = dir.substr(0, slash);
    const auto found = names.find(ancestor);
    if (found != names.end() && is_create_package(found->second) && passes_template_dir(dir.substr(slash + 1))) {
      return true;
    }
  }
  // The root package, written ".", contains every other directory.
  const auto root = names.find(".");
  // The whole path is relative to the root, and the root itself is no template.
  return dir != "." && root != names.end() && is_create_package(root->second) && passes_template_dir(dir);
}

}  // namespace

void mark_consumed_libraries(std::vector<RawNodePackage>& packages, const std::vector<RawNodeWorkspace>& workspaces) {
  std::set<std::string_view> roots;
  for (const RawNodeWorkspace& workspace : workspaces) roots.insert(workspace.dir);
  std::map<std::string_view, size_t> dependents;
  for (const RawNodePackage& package : packages) {
    for (const StringMap* group : {&package.dependencies, &package.dev_dependencies, &package.optional_dependencies}) {
      // A name listed in two groups of one package counts twice.
      for (const auto& [name, version] : *group) ++dependents[name];
    }
  }
  for (RawNodePackage& package : packages) {
    if (!package.name) continue;
    const auto found = dependents.find(*package.name);
    if (found == dependents.end()) continue;
    // A package depending on itself in one group has that mention subtracted, so it is consumed
    // only if another mention remains.
    const bool self = package.dependencies.contains(*package.name) || package.dev_dependencies.contains(*package.name) ||
                      package.optional_dependencies.contains(*package.name);
    package.consumed = found->second > (self ? 1U : 0U);
  }
  for (RawNodePackage& package : packages) {
    // Workspace roots match by directory, not by name.
    if (!package.consumed && !package.library && !roots.contains(package.dir)) continue;
    for (RawTechnologySignal& signal : package.signals) {
      if (signal.tentative) signal.outranked = true;
    }
  }
}

void mark_templates(std::vector<RawNodePackage>& packages) {
  std::map<std::string_view, std::string_view> names;
  for (const RawNodePackage& package : packages) {
    // `emplace` keeps the first package of a directory that holds several.
    if (package.name) names.emplace(package.dir, *package.name);
  }
  for (RawNodePackage& package : packages) {
    if (has_placeholder(package.dir) || below_create_template(package.dir, names)) package.not_deployed = "template";
  }
}

}  // namespace tessan::ecosystems::node
