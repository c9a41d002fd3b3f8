// Where Python modules live in a project: the module name and import root of
// a file, the files that may hold a dotted module, and the project's
// top-level packages. Shared by every framework's entrypoint resolver.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"

namespace tessan::ecosystems::python::modules {

/// A module's dotted name and the directory it is importable from.
struct ModuleLocation {
  std::string module;       ///< empty when the path names no importable module
  std::string import_root;  ///< "." for the scan root
};

/// The module name of `relative` (a `.py` path relative to `dir`) and its
/// import root: the module grows leftwards through directories that hold an
/// `__init__.py`, and stops at the first that does not.
ModuleLocation module_location(const fileset::FileSet& files, std::string_view dir, std::string_view relative);

/// A file that may hold a module, and the import root it is found from
/// ("." for the scan root).
struct ModuleFile {
  std::string path;
  std::string import_root;
};

/// The files that may hold the dotted `module` of the project in `dir` ("" or
/// "." for the scan root), in lookup order: under the import roots `dir` and
/// `dir/src`, each as a plain module and then as a package.
std::vector<ModuleFile> module_files(std::string_view dir, std::string_view module);

/// The files that may hold the dotted `module` under the one import root
/// `root` ("" or "." for the scan root): the plain module, then the package.
std::vector<ModuleFile> module_files_in_root(std::string_view root, std::string_view module);

/// The first of `candidates` that the file set lists.
const ModuleFile* first_listed(const fileset::FileSet& files, const std::vector<ModuleFile>& candidates);

/// Top-level packages (directories directly holding `__init__.py`) below
/// `root` of the project in `dir`, as paths relative to the project, sorted.
/// Test packages (`tests`, `test`) hold no application and are left out.
std::set<std::string> top_level_packages(const fileset::FileSet& files, std::string_view dir, std::string_view root);

/// `parts` joined with `/`, empty parts left out.
std::string join_parts(std::initializer_list<std::string_view> parts);

/// `module` with every `.` replaced by `/`.
std::string dotted_to_path(std::string_view module);

}  // namespace tessan::ecosystems::python::modules
