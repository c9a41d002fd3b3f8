#include "ecosystems/python/package_manager.h"

#include <algorithm>

namespace tessan::ecosystems::python {

namespace {

bool has_poetry(const manifest::PyProject& p) { return p.tool && p.tool->poetry; }
bool has_pdm(const manifest::PyProject& p) { return p.tool && p.tool->pdm; }

const std::string* build_backend(const manifest::PyProject& p) {
  if (!p.build_system || !p.build_system->build_backend) return nullptr;
  return &*p.build_system->build_backend;
}

/// A pyproject that declares nothing to install: only tool settings
/// (`[tool.black]`, `[tool.ruff]`, ...) and perhaps a build system.
bool declares_nothing(const manifest::PyProject& p) {
  return !p.project && !p.dependency_groups && !(p.tool && p.tool->uv) && !has_poetry(p) && !has_pdm(p);
}

/// A pyproject whose dependencies a build backend reads from requirement
/// files (`dynamic = ["dependencies"]` with setuptools' or hatchling's
/// dynamic metadata): the files beside it are what gets installed.
bool dependencies_from_requirements(const manifest::PyProject& p, const manifest::ProjectFiles& files) {
  if (!p.project || p.project->dependencies || files.requirements.empty()) return false;
  const auto& dynamic = p.project->dynamic;
  return std::find(dynamic.begin(), dynamic.end(), "dependencies") != dynamic.end();
}

}  // namespace

// The first rule that applies decides; the order of the code is the order of
// the rules.
std::string_view infer_package_manager(const manifest::PyProject* pyproject, const manifest::ProjectFiles& files) {
  if (pyproject) {
    if (const std::string* backend = build_backend(*pyproject)) {
      // A named backend: poetry-core and pdm-backend projects are recognised
      // by the backend even without their tool table.
      if (has_poetry(*pyproject) || backend->starts_with("poetry")) return "poetry";
      if (has_pdm(*pyproject) || backend->starts_with("pdm")) return "pdm";
    } else {
      if (has_poetry(*pyproject)) return "poetry";
      if (has_pdm(*pyproject)) return "pdm";
    }
  }
  const auto& manifests = files.manifests;
  if (std::any_of(manifests.begin(), manifests.end(), [](const model::ManifestRef& m) { return m.kind == "pipfile"; })) {
    return "pipenv";
  }
  // Any other pyproject (parsed or not, hatchling, setuptools, ...) and
  // PEP 723 scripts are taken as uv's, except that a pyproject holding only
  // tool settings beside a requirement file leaves the dependencies, and so
  // the installer, to that file.
  // Likewise a pyproject whose dependencies are read from the requirement
  // files, unless uv has locked the project.
  const bool settings_beside_requirements =
      pyproject && (declares_nothing(*pyproject) || (dependencies_from_requirements(*pyproject, files) && !files.uv_lock)) &&
      !files.requirements.empty();
  if ((files.pyproject && !settings_beside_requirements) || !files.inline_scripts.empty()) return "uv";
  if (!files.requirements.empty()) return "pip";
  return "unknown";
}

}  // namespace tessan::ecosystems::python
