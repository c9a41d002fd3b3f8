// What the readers of the stacks other than Python and Node find in one
// project directory: the same kind of raw record for every stack, which
// assembly turns into an application.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::stacks {

struct RawFramework {
  std::string name;  ///< lower-case hyphenated, e.g. "spring-boot"
  std::vector<model::Evidence> evidence;
};

struct RawStackProject {
  std::string dir;       ///< "." for the scan root
  std::string language;  ///< the language technology ("go", "csharp"); empty for a site without one
  std::string stack;     ///< the stack's own name in messages ("Go", ".NET")
  std::optional<std::string> name;
  model::ManifestRef manifest;
  /// The dependency set's ecosystem and package manager.
  std::string ecosystem;
  std::string package_manager;
  std::vector<model::DeclaredDep> declared;
  std::vector<RawFramework> frameworks;
  std::vector<model::Runtime> runtimes;
  std::vector<model::Evidence> evidence;
  /// A server without a framework (a Go `main` package that listens, a
  /// Rack `config.ru`) or a static site: an application all the same.
  bool serves_without_framework = false;
  /// The application is a static site; the rest of the time, a server.
  bool static_site = false;
  /// Part of something that is not deployed as a web application (a Tauri
  /// desktop shell's crate).
  bool excluded = false;
  /// Repository paths of built files the application serves from its own
  /// binary or public directory (`//go:embed web/dist`).
  std::vector<std::string> asset_paths;
  /// What to build and what that leaves, when the stack's tool needs it:
  /// a Go package path ("./cmd/api"), a Rust binary name.
  std::optional<std::string> build_target;
  /// A wrapper script of the build tool sits beside the manifest (`gradlew`).
  bool tool_wrapper = false;
};

/// The directory of a file-set path, in record notation ("." for the root).
std::string record_dir(std::string_view file_set_dir);

/// A "marker-file" evidence for `path`.
model::Evidence marker(std::string path, std::string detail);

/// A "dependency-declared" evidence for a framework's package.
model::Evidence declared_evidence(const std::string& manifest_path, std::string_view package);

/// Whether any component of the file-set directory `dir` is one of `names`.
bool has_component(std::string_view dir, std::initializer_list<std::string_view> names);

/// Whether any component of the file-set directory `dir` is one of the
/// directories where tools keep downloaded or built copies of other
/// projects (`vendor`, `target`, `_build`, `deps`, `obj`, ...).
bool in_tool_output(std::string_view dir);

/// Adds the framework, or the evidence to the framework of that name.
void add_framework(RawStackProject& project, std::string_view name, model::Evidence evidence);

/// A declared dependency of the project's manifest.
void add_declared(RawStackProject& project, std::string name, std::string specifier, std::string group);

/// A project record with the fields every stack fills the same way.
RawStackProject new_project(std::string_view file_set_dir, std::string_view manifest_name, std::string language,
                            std::string stack, std::string ecosystem, std::string package_manager);

/// One row of a stack's framework table: the package that names it.
struct FrameworkRow {
  std::string_view package;
  std::string_view framework;
};

/// Adds the framework of every row whose package is `package`, with the
/// manifest's "dependency-declared" evidence.
template <size_t N>
void match_frameworks(RawStackProject& project, const FrameworkRow (&rows)[N], std::string_view package) {
  for (const FrameworkRow& row : rows) {
    if (row.package == package) {
      add_framework(project, row.framework, declared_evidence(project.manifest.path, package));
    }
  }
}

}  // namespace tessan::ecosystems::stacks
