// Framework detection for one Python project: the context the detectors
// read, what each detector returns, and how their results are combined.
// Detection never imports or runs project code; it looks at declared
// dependencies, marker files and (for FastAPI) the project's modules.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/frameworks/declared_target.h"
#include "ecosystems/python/frameworks/declared_validation.h"
#include "ecosystems/python/project.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::manifest {
struct PyProject;
}

namespace tessan::ecosystems::python::frameworks {

/// What the quoted-string scan of a project's `setup.py` found.
struct SetupPy {
  std::string path;
  std::vector<std::string> mentions;  ///< accepted framework names, sorted
};

/// A view of a project's dependencies, sorted by normalised name.
class DependencyLookup {
 public:
  explicit DependencyLookup(const std::vector<model::DeclaredDep>& sorted) : sorted_(&sorted) {}
  /// The contiguous run of dependencies whose name is exactly `name`
  /// (already normalised).
  std::span<const model::DeclaredDep> named(std::string_view name) const;

 private:
  const std::vector<model::DeclaredDep>* sorted_;
};

/// What a detector may look at for one project.
struct Context {
  std::optional<SetupPy> setup_py;
  const fileset::FileSet& file_set;
  std::string dir;      ///< "" for the root
  std::string app_dir;  ///< "." for the root; path of diagnostics not tied to a file
  DependencyLookup dependencies;
  std::string package_manager;  ///< "unknown" included
  const manifest::PyProject* pyproject = nullptr;  ///< null when absent or unparsable
  std::optional<std::string> entrypoint;
  std::span<const DeclaredTarget> declared;  ///< the targets deploy files name for this project

  /// One "marker-file" evidence per `setup.py` mention among `names`, in
  /// mention order.
  std::vector<model::Evidence> setup_evidence(std::initializer_list<std::string_view> names) const;
};

/// What one detector returns.
struct DetectorResult {
  std::vector<DeployTarget> deploy_targets;
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  std::optional<std::string> framework;
  std::vector<DeclaredMiss> declared_misses;  ///< declared targets this framework does not serve
};

/// The combined result of all detectors, in detector order.
struct Detection {
  std::vector<std::string> frameworks;
  std::vector<std::string> supporting_frameworks;  ///< served inside another framework's application
  std::vector<DeployTarget> deploy_targets;
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  std::vector<DeclaredMiss> declared_misses;

  void merge(DetectorResult result);
};

/// "dependency-declared" evidence for one declared dependency.
model::Evidence dependency_evidence(const model::DeclaredDep& dep);

/// Whether a plain install of the project brings `dep`: the project's own
/// dependencies (`[project]`, non-development requirement files, Pipfile
/// `[packages]`, and `[tool.poetry.dependencies]`, which both `poetry
/// install` and `pip install .` install), and for uv also the groups uv
/// installs by default.
bool on_install_path(const model::DeclaredDep& dep, std::string_view package_manager);

/// Whether some of `deps` is on the install path.
bool any_on_install_path(std::span<const model::DeclaredDep> deps, std::string_view package_manager);

/// Runs the Django, FastAPI and Flask detectors, in that order.
Detection detect(const Context& context);

}  // namespace tessan::ecosystems::python::frameworks
