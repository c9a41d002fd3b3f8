// Python manifests of one project directory: finding them, reading
// pyproject.toml into fixed records, and turning every declared requirement
// into a DeclaredDep. Requirement files, Pipfile, inline script metadata
// and the setup.py string scan are declared in manifest_other.h.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ecosystems/python/toml_value.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::manifest {

/// The manifests of one project directory.
struct ProjectFiles {
  std::vector<model::ManifestRef> manifests;  ///< sorted by path
  std::vector<std::string> requirements;      ///< requirement file paths, sorted
  std::vector<std::string> inline_scripts;    ///< scripts with a metadata block, path order
  std::optional<std::string> pyproject;       ///< path of pyproject.toml when present
  bool uv_lock = false;                       ///< a uv.lock lies beside the manifests
};

// The parts of pyproject.toml that the analysis reads. Every field is
// optional; unlisted keys are ignored, a listed key of another type fails
// the whole document.

struct ProjectTable {
  std::optional<std::string> name;
  std::optional<std::vector<std::string>> dependencies;
  std::optional<std::map<std::string, std::vector<std::string>>> optional_dependencies;
  std::optional<std::string> requires_python;
  /// The string entries of `dynamic`, read leniently: the fields a build
  /// backend fills in (from requirement files, for instance).
  std::vector<std::string> dynamic;
};

struct UvWorkspace {
  std::optional<std::vector<std::string>> members;
  std::optional<std::vector<std::string>> exclude;
};

struct UvTable {
  std::optional<UvWorkspace> workspace;
  std::optional<std::vector<std::string>> dev_dependencies;
  std::optional<TomlValue::Table> sources;  ///< accepted, not interpreted
  std::optional<TomlValue> default_groups;  ///< accepted, not interpreted
};

struct FastapiTable {
  std::optional<std::string> entrypoint;
};

struct ToolTable {
  std::optional<UvTable> uv;
  std::optional<TomlValue::Table> poetry;
  std::optional<TomlValue> pdm;  ///< any value
  std::optional<FastapiTable> fastapi;
};

struct BuildSystem {
  std::optional<std::string> build_backend;
};

struct PyProject {
  std::optional<ProjectTable> project;
  std::optional<TomlValue::Table> dependency_groups;
  std::optional<ToolTable> tool;
  std::optional<BuildSystem> build_system;
};

/// Lists the manifests of the directory `dir` ("" for the root).
ProjectFiles project_files(const fileset::FileSet& files, std::string_view dir);

/// Whether `dir` + `/setup.py` is listed and is a project's setuptools
/// script. Beside `__init__.py` it is a module of a package (a view named
/// "setup", say), not a manifest.
bool is_setup_script(const fileset::FileSet& files, std::string_view dir);

/// Parses pyproject.toml, or describes the first syntax or type error.
std::variant<PyProject, std::string> parse_pyproject(std::string_view text);

/// The `[tool.uv.workspace]` table of a pyproject.toml text; nothing when the
/// text is not a valid pyproject.toml or has no such table.
std::optional<UvWorkspace> uv_workspace_table(std::string_view text);

/// How many items of groups reached through `include-group` one pyproject's
/// [dependency-groups] expansion walks in all. Every group is expanded on its
/// own, so a chain of groups that include each other in turn declares
/// quadratically many records; past this bound included groups contribute
/// nothing more, while each group's own items always count.
inline constexpr size_t kMaxIncludedGroupItems = 100000;

/// Every dependency that a parsed pyproject declares, in declaration order:
/// [project], its extras, [dependency-groups] with includes, uv dev
/// dependencies, poetry tables, pdm tables.
std::vector<model::DeclaredDep> pyproject_deps(const PyProject& pyproject, std::string_view path);

/// One DeclaredDep from one requirement string; nothing exactly when
/// `norm::split_requirement` gives nothing.
std::optional<model::DeclaredDep> declared(std::string_view requirement, std::string_view group,
                                           std::string_view manifest_path);

}  // namespace tessan::ecosystems::python::manifest
