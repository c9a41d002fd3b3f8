// DeclaredDep records from requirement strings, and the dependencies a
// parsed pyproject.toml declares.
#include <set>

#include "ecosystems/python/manifest.h"
#include "ecosystems/python/norm.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::python::manifest {

namespace {

// Requirements that `declared` rejects are dropped without a record or an error, so an unreadable
// entry simply disappears from the output.
void add(std::vector<model::DeclaredDep>& out, std::string_view requirement, std::string_view group,
         std::string_view path) {
  if (auto dep = declared(requirement, group, path)) out.push_back(std::move(*dep));
}

// PEP 735: expands group `top` with its includes, depth first, each group at
// most once, every requirement attributed to `top`. Items of included groups
// are taken from `include_budget`, shared by every group of the document.
void dependency_group(const TomlValue::Table& groups, const std::string& top, std::string_view path,
                      std::vector<model::DeclaredDep>& out, size_t& include_budget) {
  // Every requirement met during this walk is labelled with the top group. For example, if "test"
  // includes "lint", then lint's items are emitted as "group:test".
  const std::string group = "group:" + top;
  // The stack is LIFO and includes are pushed only while a group's items are scanned. So a group's
  // own strings come first, then its includes in reverse order: items [x, {include a}, {include
  // b}] yield x, then b's items, then a's.
  std::vector<std::string> stack{top};
  // `visited` is local to one top, so a group included by several tops is expanded again under
  // each one. Within one top, it stops include cycles such as a→b→a.
  std::set<std::string, std::less<>> visited;
  while (!stack.empty()) {
    const std::string name = std::move(stack.back());
    stack.pop_back();
    // Duplicates may be pushed several times; only the first pop of a name is expanded.
    if (!visited.insert(name).second) continue;
    const bool included = name != top;
    // Once the shared budget is spent, included groups are skipped whole, while the top group's
    // own items are still read.
    if (included && include_budget == 0) continue;
    const auto it = groups.find(name);
    // A missing group name or a non-array group value contributes nothing and raises no error.
    if (it == groups.end() || !it->second.is_array()) continue;
    for (const TomlValue& item : it->second.array) {
      // Each item of an included group takes one unit of budget, whether it is a string, an
      // include or neither. With 2 units left and 3 items, the first two are handled and the loop
      // breaks before the third.
      if (included) {
        if (include_budget == 0) break;
        --include_budget;
      }
      if (item.is_string()) {
        add(out, item.text, group, path);
      } else if (const TomlValue* include = item.find("include-group"); include != nullptr && include->is_string()) {
        stack.push_back(include->text);
      }
    }
  }
}

// Poetry names its dependencies by key; the value (a version constraint or
// a table) is not read, and `python` is the interpreter, not a dependency.
void poetry_keys(const TomlValue* table, const std::string& group, std::string_view path,
                 std::vector<model::DeclaredDep>& out) {
  if (table == nullptr || !table->is_table()) return;
  for (const auto& [key, value] : table->table) {
    // The key is compared after `norm::normalize_name`, so any spelling that normalises to
    // "python" is skipped too.
    if (norm::normalize_name(key) == "python") continue;
    // The key alone is the requirement string, so these records carry only the name the key gives,
    // with no constraint.
    add(out, key, group, path);
  }
}

// Returns a pointer into `table`; it is only valid while that table is alive.
const TomlValue* find_in(const TomlValue::Table& table, std::string_view key) {
  const auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

void poetry_deps(const TomlValue::Table& poetry, std::string_view path, std::vector<model::DeclaredDep>& out) {
  poetry_keys(find_in(poetry, "dependencies"), "poetry:main", path, out);
  poetry_keys(find_in(poetry, "dev-dependencies"), "poetry:dev", path, out);
  const TomlValue* groups = find_in(poetry, "group");
  if (groups == nullptr || !groups->is_table()) return;
  for (const auto& [name, group] : groups->table) {
    // Each `[tool.poetry.group.<name>]` is labelled "poetry:group:<name>".
    poetry_keys(group.find("dependencies"), "poetry:group:" + name, path, out);
  }
}

void text_items(const TomlValue* list, const std::string& group, std::string_view path,
                std::vector<model::DeclaredDep>& out) {
  if (list == nullptr || !list->is_array()) return;
  for (const TomlValue& item : list->array) {
    // Non-string items are skipped silently.
    if (item.is_string()) add(out, item.text, group, path);
  }
}

void pdm_deps(const TomlValue& pdm, std::string_view path, std::vector<model::DeclaredDep>& out) {
  // `tool.pdm` is accepted as any value when the document is mapped, so its type is only checked
  // here.
  if (!pdm.is_table()) return;
  // pdm's own dependency list shares the "project" label with `[project].dependencies`.
  text_items(pdm.find("dependencies"), "project", path, out);
  const TomlValue* dev = pdm.find("dev-dependencies");
  if (dev == nullptr || !dev->is_table()) return;
  for (const auto& [name, list] : dev->table) text_items(&list, "pdm:group:" + name, path, out);
}

}  // namespace

std::optional<model::DeclaredDep> declared(std::string_view requirement, std::string_view group,
                                           std::string_view manifest_path) {
  auto split = norm::split_requirement(requirement);
  if (!split) return std::nullopt;
  model::DeclaredDep dep;
  // Markers start at the first `;`. If the rest is `>=2 ; python_version < "3.8"`, the specifier
  // is `>=2` and the markers are `python_version < "3.8"`, both trimmed. Without a `;`, the rest
  // is taken as the specifier unchanged.
  const size_t semicolon = split->rest.find(';');
  if (semicolon == std::string::npos) {
    dep.specifier = split->rest;
  } else {
    const std::string_view rest = split->rest;
    dep.specifier = std::string(text::trim_white_space(rest.substr(0, semicolon)));
    dep.markers = std::string(text::trim_white_space(rest.substr(semicolon + 1)));
  }
  dep.name = std::move(split->name);
  // `raw` keeps the whole requirement, trimmed, including its name and markers.
  dep.raw = std::string(text::trim_white_space(requirement));
  dep.extras = std::move(split->extras);
  dep.group = std::string(group);
  dep.source.path = std::string(manifest_path);
  return dep;
}

std::vector<model::DeclaredDep> pyproject_deps(const PyProject& pyproject, std::string_view path) {
  std::vector<model::DeclaredDep> out;
  if (const auto& project = pyproject.project) {
    if (project->dependencies) {
      for (const std::string& requirement : *project->dependencies) add(out, requirement, "project", path);
    }
    if (project->optional_dependencies) {
      // The extras come out in map order, that is sorted by extra name, not in file order.
      for (const auto& [extra, list] : *project->optional_dependencies) {
        for (const std::string& requirement : list) add(out, requirement, "optional:" + extra, path);
      }
    }
  }
  if (const auto& groups = pyproject.dependency_groups) {
    // One budget serves every group of this document, so the limit bounds the total across all
    // tops.
    size_t include_budget = kMaxIncludedGroupItems;
    // Every group is expanded as a top of its own, so a group that is also included elsewhere
    // appears once under its own label and again under each includer.
    for (const auto& [name, value] : *groups) dependency_group(*groups, name, path, out, include_budget);
  }
  if (const auto& tool = pyproject.tool) {
    if (tool->uv && tool->uv->dev_dependencies) {
      for (const std::string& requirement : *tool->uv->dev_dependencies) add(out, requirement, "dev", path);
    }
    if (tool->poetry) poetry_deps(*tool->poetry, path, out);
    if (tool->pdm) pdm_deps(*tool->pdm, path, out);
  }
  return out;
}

}  // namespace tessan::ecosystems::python::manifest
