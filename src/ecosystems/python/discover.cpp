#include "ecosystems/python/discover.h"

#include <algorithm>
#include <set>

#include "ecosystems/python/analyze_project.h"
#include "ecosystems/python/manifest.h"

namespace tessan::ecosystems::python {

namespace {

/// Whether `dir` is `base` or lies below it.
bool at_or_below(std::string_view dir, std::string_view base) {
  return dir == base || (dir.size() > base.size() && dir.starts_with(base) && dir[base.size()] == '/');
}

/// Whether `dir` holds a pyproject.toml or lies below a directory other than
/// the root that holds one. Looks up `dir` and each of its ancestors, so the
/// cost grows with the depth of `dir`, not with the number of pyprojects.
bool claimed_by_pyproject(std::string_view dir, const std::set<std::string, std::less<>>& pyproject_dirs) {
  if (pyproject_dirs.contains(dir)) return true;
  for (size_t slash = dir.rfind('/'); slash != std::string_view::npos; slash = dir.rfind('/')) {
    dir = dir.substr(0, slash);
    if (!dir.empty() && pyproject_dirs.contains(dir)) return true;
  }
  return false;
}

/// The directories that are Python projects, byte-wise ordered ("" for the
/// root). A pyproject.toml makes its directory a project and claims the
/// directories below it, except that the root's pyproject claims nothing:
/// a requirements file in `services/api` is a project of its own.
std::set<std::string, std::less<>> project_dirs(const fileset::FileSet& files) {
  const std::vector<std::string_view> names = {"pyproject.toml", "requirements.txt", "Pipfile", "setup.py"};
  std::vector<std::vector<std::string>> with = files.dirs_with_each(names);
  const std::set<std::string, std::less<>> pyproject_dirs(with[0].begin(), with[0].end());
  std::set<std::string, std::less<>> dirs = pyproject_dirs;
  for (size_t m = 1; m < names.size(); ++m) {
    const std::string_view manifest = names[m];
    for (auto& dir : with[m]) {
      if (claimed_by_pyproject(dir, pyproject_dirs)) continue;
      if (manifest == "setup.py" && !manifest::is_setup_script(files, dir)) continue;
      dirs.insert(std::move(dir));
    }
  }
  if (dirs.empty()) {
    const auto& all = files.files();
    if (std::any_of(all.begin(), all.end(), [](const auto& entry) { return entry.first.ends_with(".py"); })) {
      dirs.insert("");
    }
  }
  return dirs;
}

std::string_view root_as_empty(std::string_view path) { return path == "." ? std::string_view() : path; }

}  // namespace

bool origin_matches(std::string_view origin, std::string_view dir) {
  origin = root_as_empty(origin);
  dir = root_as_empty(dir);
  if (dir.empty()) return origin.empty();
  return at_or_below(origin, dir);
}

std::vector<Project> discover(const fileset::FileSet& files, const std::optional<std::string>& filter,
                              std::string_view origin, const std::optional<std::string>& entrypoint) {
  runtime::PinIndex pins(files);
  return discover(files, filter, origin, entrypoint, pins);
}

std::vector<Project> discover(const fileset::FileSet& files, const std::optional<std::string>& filter,
                              std::string_view origin, const std::optional<std::string>& entrypoint,
                              runtime::PinIndex& pins, const ecosystems::env::ManifestDirs* manifests,
                              std::span<const frameworks::DeclaredTarget> declared) {
  std::vector<Project> projects;
  for (const auto& dir : project_dirs(files)) {
    // The entrypoint option names the app of one project: the filtered one,
    // or else the one(s) the scan was started from.
    const bool receives = filter ? *filter == dir : origin_matches(origin, dir);
    std::vector<frameworks::DeclaredTarget> own;
    for (const auto& target : declared) {
      if (root_as_empty(target.project_dir) == dir) own.push_back(target);
    }
    projects.push_back(analyze_project(files, dir, receives ? entrypoint : std::nullopt, pins, manifests, own));
  }
  return projects;
}

}  // namespace tessan::ecosystems::python
