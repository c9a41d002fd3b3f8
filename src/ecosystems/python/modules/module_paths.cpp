/*
 * Maps Python source paths to dotted module names and back, checked against a listing of project
 * files. module_location splits a relative path into segments and drops a trailing `__init__`. It
 * then walks leftwards while each parent directory holds an `__init__.py`, so the module name
 * spans the package chain and the import root is whatever is left. module_files and
 * module_files_in_root go the other way: they turn a dotted name into candidate paths, plain
 * module before package, under the project directory and then its `src`. first_listed picks the
 * first candidate the file set holds, and top_level_packages lists the package directories
 * directly under a root.
 */
#include "ecosystems/python/modules/module_paths.h"

#include <algorithm>

#include "fileset/listing.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::python::modules {

std::string join_parts(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    // Empty parts are skipped so that a scan-root directory passed as "" adds no leading slash:
    // {"", "app"} gives "app".
    if (part.empty()) continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::string dotted_to_path(std::string_view module) {
  std::string out(module);
  std::replace(out.begin(), out.end(), '.', '/');
  return out;
}

ModuleLocation module_location(const fileset::FileSet& files, std::string_view dir, std::string_view relative) {
  std::string_view rest = relative;
  if (rest.ends_with(".py")) rest.remove_suffix(3);
  std::vector<std::string_view> segments;
  for (size_t start = 0;;) {
    const size_t slash = rest.find('/', start);
    segments.push_back(rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The loop always pushes at least one segment, so back() is valid here; "pkg/__init__.py"
  // becomes [pkg], while a bare "__init__.py" empties the list and yields a location with an empty
  // module.
  if (segments.back() == "__init__") segments.pop_back();
  if (segments.empty()) return {};

  // `remaining` segments stay in the import root; the module collects the
  // rest, growing leftwards while the directory is a package.
  size_t remaining = segments.size() - 1;
  // Rebuilds a prefix by length, since the segments are slices of `relative`: for "a/b/c.py" and
  // count 2 the length is 2+2=4, minus the last slash gives "a/b"; count 0 gives "".
  auto prefix = [&](size_t count) {
    // The first `count` segments are a prefix of `relative`.
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) length += segments[i].size() + 1;
    return relative.substr(0, length == 0 ? 0 : length - 1);
  };
  // For "app/api/main.py" with only app/api/__init__.py listed, "app/api" is found and remaining
  // drops to 1, then "app/__init__.py" is missing, so the module is "api.main" rooted at "app".
  while (remaining > 0) {
    std::string init(prefix(remaining));
    init += "/__init__.py";
    if (!files.contains(fileset::path_in_record_dir(dir, init))) break;
    --remaining;
  }
  ModuleLocation location;
  for (size_t i = remaining; i < segments.size(); ++i) {
    if (!location.module.empty()) location.module += '.';
    location.module += segments[i];
  }
  // A scan-root "." is treated as empty so the import root is never written as "./app".
  const std::string_view own_dir = dir == "." ? std::string_view() : dir;
  location.import_root = join_parts({own_dir, prefix(remaining)});
  // When both the directory and the prefix are empty, the module sits in the scan root itself.
  if (location.import_root.empty()) location.import_root = ".";
  return location;
}

std::vector<ModuleFile> module_files_in_root(std::string_view root, std::string_view module) {
  const std::string own(root == "." ? std::string_view() : root);
  const std::string relative = dotted_to_path(module);
  std::vector<ModuleFile> out;
  // The plain `.py` file is pushed before the package's `__init__.py`; first_listed returns the
  // first hit, so a module file wins over a same-named package.
  for (std::string_view suffix : {".py", "/__init__.py"}) {
    std::string path = fileset::path_in(own, relative);
    path += suffix;
    out.push_back(ModuleFile{std::move(path), own.empty() ? "." : own});
  }
  return out;
}

std::vector<ModuleFile> module_files(std::string_view dir, std::string_view module) {
  const std::string own(dir == "." ? std::string_view() : dir);
  std::vector<ModuleFile> out = module_files_in_root(own, module);
  // Candidates under the directory itself come before those under its `src`, so a module found in
  // both resolves to the former.
  for (ModuleFile& file : module_files_in_root(fileset::path_in(own, "src"), module)) out.push_back(std::move(file));
  return out;
}

// The result points into `candidates` and stays valid only while that vector is alive and
// unmodified.
const ModuleFile* first_listed(const fileset::FileSet& files, const std::vector<ModuleFile>& candidates) {
  for (const ModuleFile& candidate : candidates) {
    if (files.contains(candidate.path)) return &candidate;
  }
  return nullptr;
}

std::set<std::string> top_level_packages(const fileset::FileSet& files, std::string_view dir, std::string_view root) {
  const std::string own(dir == "." ? std::string_view() : dir);
  const std::string base = root.empty() ? own : fileset::path_in_record_dir(own, root);
  std::set<std::string> found;
  // Only the directories directly in `base` can be top-level packages, so
  // the paths deeper down are never visited.
  for (std::string_view name : fileset::direct_subdirs(files, base)) {
    // Test directories are skipped even when they hold an `__init__.py`.
    if (name.empty() || name == "tests" || name == "test") continue;
    if (!files.contains(fileset::path_in(fileset::path_in(base, name), "__init__.py"))) continue;
    // The entry is joined onto `root`, not `base`, so it stays relative to the project directory.
    found.insert(fileset::path_in_record_dir(root, name));
  }
  return found;
}

}  // namespace tessan::ecosystems::python::modules
