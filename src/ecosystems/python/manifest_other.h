// The Python manifests other than pyproject.toml: requirement files with
// their includes, Pipfile, PEP 723 inline script metadata and the quoted
// strings of setup.py. Nothing here executes project code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::manifest {

/// Include chains are followed to this depth (so at most six files).
inline constexpr unsigned kMaxRequirementsDepth = 5;

/// Appends the dependencies of the requirement files `paths`, in order, with
/// their includes; each file is read at most once.
void requirements_project_deps(const fileset::FileSet& files, const std::vector<std::string>& paths,
                               std::vector<model::DeclaredDep>& out);

/// Reads one requirement file (and, recursively, its includes).
void requirements_deps_inner(const fileset::FileSet& files, std::string_view path, unsigned depth,
                             std::vector<model::DeclaredDep>& out, std::set<std::string, std::less<>>& visited);

/// The path split at "/", without empty and "." segments, ".." removing the
/// previous kept segment.
std::string normalize_relative_path(std::string_view path);

/// The keys of [packages] ("project") and [dev-packages] ("dev"); nothing
/// when the text is not TOML, and then `error`, when given, receives the
/// TOML reader's description of the first error.
std::vector<model::DeclaredDep> pipfile_deps(std::string_view text, std::string_view path,
                                             std::string* error = nullptr);

/// What a PEP 723 "script" block declares.
struct InlineScript {
  std::vector<model::DeclaredDep> deps;
  std::optional<std::string> requires_python;
};
InlineScript inline_script_deps(std::string_view text, std::string_view path);

/// The distinct normalised names of requirement-like quoted strings in
/// setup.py that pass `accept`, sorted byte-wise.
std::vector<std::string> setup_py_requirement_mentions(std::string_view text,
                                                       const std::function<bool(std::string_view)>& accept);

}  // namespace tessan::ecosystems::python::manifest
