#include "ecosystems/python/analyze_project.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/detection.h"
#include "ecosystems/python/env/python_env.h"
#include "ecosystems/python/manifest.h"
#include "ecosystems/python/manifest_other.h"
#include "ecosystems/python/package_manager.h"
#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"
#include "lib/pep440/pep440.h"

namespace tessan::ecosystems::python {

namespace {

using model::DeclaredDep;
using model::Diagnostic;

constexpr std::string_view kUnreadablePyproject =
    "pyproject.toml is unreadable, non-UTF-8, or exceeds the {}-byte parse cap";
constexpr std::string_view kPinContradiction = "{} pins {} but requires-python is {}";

/// Stable sort that moves each record once: the order is found on indices,
/// which matters for manifests of many thousands of requirements.
template <class T, class Less>
void stable_sort_records(std::vector<T>& records, Less less) {
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(records[a], records[b]); });
  std::vector<T> sorted;
  sorted.reserve(records.size());
  for (size_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

/// The names the setup.py string scan looks for.
bool is_framework_distribution(std::string_view name) {
  return name == "django" || name == "fastapi" || name == "fastapi-slim" || name == "flask";
}

/// What the pyproject.toml of a project gave.
struct PyprojectRead {
  std::optional<manifest::PyProject> parsed;
  std::vector<Diagnostic> diagnostics;
};

PyprojectRead read_pyproject(const fileset::FileSet& files, const std::string& path) {
  PyprojectRead out;
  const auto text = files.read_str(path);
  if (!text) {
    // A pyproject still to be supplied by the caller is requested, not reported.
    if (!files.is_pending(path)) {
      const std::string cap = std::to_string(files.read_cap());
      out.diagnostics.push_back(diag::ts801(path, diag::fill(kUnreadablePyproject, {cap})));
    }
    return out;
  }
  auto parsed = manifest::parse_pyproject(*text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    out.diagnostics.push_back(diag::ts201(path, *error));
  } else {
    out.parsed = std::move(std::get<manifest::PyProject>(parsed));
  }
  return out;
}

bool declares_uv_workspace(const manifest::PyProject& p) { return p.tool && p.tool->uv && p.tool->uv->workspace; }

/// Every dependency of the project's manifests other than pyproject.toml,
/// appended in manifest order; also the first requires-python of an inline
/// script. A Pipfile that is not TOML (a byte-order mark included, which
/// TOML forbids) raises TS302 rather than losing its dependencies silently.
std::optional<std::string> other_manifest_deps(const fileset::FileSet& files, std::string_view dir,
                                               const manifest::ProjectFiles& project_files,
                                               std::vector<DeclaredDep>& deps, std::vector<Diagnostic>& diagnostics) {
  manifest::requirements_project_deps(files, project_files.requirements, deps);
  std::optional<std::string> requires_python;
  for (const auto& path : project_files.inline_scripts) {
    const auto text = fileset::read_python_source(files, path);
    if (!text) continue;
    auto script = manifest::inline_script_deps(*text, path);
    deps.insert(deps.end(), std::make_move_iterator(script.deps.begin()), std::make_move_iterator(script.deps.end()));
    if (!requires_python) requires_python = std::move(script.requires_python);
  }
  const std::string pipfile = fileset::path_in(dir, "Pipfile");
  if (files.contains(pipfile)) {
    if (const auto text = files.read_str(pipfile)) {
      std::string error;
      auto pip = manifest::pipfile_deps(*text, pipfile, &error);
      if (!error.empty()) diagnostics.push_back(diag::ts302(pipfile, error));
      deps.insert(deps.end(), std::make_move_iterator(pip.begin()), std::make_move_iterator(pip.end()));
    }
  }
  return requires_python;
}

bool declares_project_dependencies(const manifest::PyProject* p) {
  return p && p->project && p->project->dependencies && !p->project->dependencies->empty();
}

bool has_plain_requirements_txt(const manifest::ProjectFiles& project_files) {
  return std::any_of(project_files.requirements.begin(), project_files.requirements.end(), [](const std::string& path) {
    const size_t slash = path.rfind('/');
    return std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1) == "requirements.txt";
  });
}

std::optional<frameworks::SetupPy> read_setup_py(const fileset::FileSet& files, std::string_view dir) {
  if (!manifest::is_setup_script(files, dir)) return std::nullopt;
  std::string path = fileset::path_in(dir, "setup.py");
  const auto text = fileset::read_python_source(files, path);
  if (!text) return std::nullopt;
  return frameworks::SetupPy{std::move(path), manifest::setup_py_requirement_mentions(*text, is_framework_distribution)};
}

/// TS700 for every pin whose version lies outside requires-python. Values
/// that are not PEP 440 (aliases such as "pypy3.10" or "system") are passed
/// over, as is a requires-python that does not parse.
void check_pins(const std::vector<runtime::RuntimePin>& pins, const std::optional<std::string>& requires_python,
                const std::string& app_dir, std::vector<Diagnostic>& diagnostics) {
  if (!requires_python) return;
  const auto specifiers = pep440::parse_specifier_set(*requires_python);
  if (!specifiers) return;
  for (const auto& pin : pins) {
    std::string_view value = pin.value;
    while (!value.empty() && (value.front() == 'v' || value.front() == 'V')) value.remove_prefix(1);
    const auto version = pep440::parse_version(value);
    // A pin names an interpreter that is actually used, so a pre-release pin
    // is judged like any release (as installers check Requires-Python).
    if (!version || specifiers->contains(*version)) continue;
    diagnostics.push_back(
        diag::ts700(app_dir, diag::fill(kPinContradiction, {pin.source, pin.value, *requires_python})));
  }
}

std::optional<std::string> project_name(const manifest::PyProject* p) {
  if (!p) return std::nullopt;
  if (p->project && p->project->name) return p->project->name;
  if (p->tool && p->tool->poetry) {
    auto it = p->tool->poetry->find("name");
    if (it != p->tool->poetry->end() && it->second.is_string()) return it->second.text;
  }
  return std::nullopt;
}

/// Everything the manifests of one project declare.
struct ProjectManifests {
  manifest::ProjectFiles files;
  std::optional<manifest::PyProject> pyproject;  ///< when it parsed
  std::vector<DeclaredDep> deps;                 ///< sorted by name, then source path
  std::optional<std::string> script_requires_python;
  std::vector<Diagnostic> diagnostics;
};

ProjectManifests read_manifests(const fileset::FileSet& files, std::string_view dir) {
  ProjectManifests out;
  out.files = manifest::project_files(files, dir);
  if (const auto& path = out.files.pyproject) {
    PyprojectRead read = read_pyproject(files, *path);
    out.diagnostics = std::move(read.diagnostics);
    out.pyproject = std::move(read.parsed);
    if (out.pyproject) {
      // A Poetry project declares itself in [tool.poetry], not [project].
      const bool poetry = out.pyproject->tool && out.pyproject->tool->poetry;
      if (!out.pyproject->project && !declares_uv_workspace(*out.pyproject) && !poetry) {
        out.diagnostics.push_back(diag::of("TS202", {}, *path));
      }
      out.deps = manifest::pyproject_deps(*out.pyproject, *path);
    }
  }
  out.script_requires_python = other_manifest_deps(files, dir, out.files, out.deps, out.diagnostics);
  stable_sort_records(out.deps, [](const DeclaredDep& a, const DeclaredDep& b) {
    return std::tie(a.name, a.source.path) < std::tie(b.name, b.source.path);
  });
  return out;
}

/// The modules the framework resolution named (entrypoint, settings), in
/// the order of its evidence: the variable search reads them first.
std::vector<std::string> decisive_modules(const Project& project) {
  std::vector<std::string> out;
  for (const auto& target : project.deploy_targets) {
    for (const auto& evidence : target.evidence) {
      if (evidence.path.ends_with(".py") && std::find(out.begin(), out.end(), evidence.path) == out.end()) {
        out.push_back(evidence.path);
      }
    }
  }
  return out;
}

}  // namespace

bool makes_application(const Project& project) {
  return !project.frameworks.empty() || !project.deploy_targets.empty();
}

Project analyze_project(const fileset::FileSet& files, std::string_view dir,
                        const std::optional<std::string>& entrypoint) {
  runtime::PinIndex pins(files);
  return analyze_project(files, dir, entrypoint, pins);
}

Project analyze_project(const fileset::FileSet& files, std::string_view dir,
                        const std::optional<std::string>& entrypoint, runtime::PinIndex& pins,
                        const ecosystems::env::ManifestDirs* manifest_dirs,
                        std::span<const frameworks::DeclaredTarget> declared) {
  Project project;
  project.dir = dir.empty() ? "." : std::string(dir);
  const std::string& app_dir = project.dir;

  ProjectManifests manifests = read_manifests(files, dir);
  const manifest::ProjectFiles& project_files = manifests.files;
  const manifest::PyProject* pyproject = manifests.pyproject ? &*manifests.pyproject : nullptr;
  std::vector<DeclaredDep>& deps = manifests.deps;
  project.diagnostics = std::move(manifests.diagnostics);

  if (declares_project_dependencies(pyproject) && has_plain_requirements_txt(project_files)) {
    project.diagnostics.push_back(diag::of("TS300", {}, app_dir));
  }
  const std::string package_manager(infer_package_manager(pyproject, project_files));
  if (package_manager == "poetry" || package_manager == "pdm" || package_manager == "pipenv") {
    project.diagnostics.push_back(diag::ts306(app_dir, package_manager));
  }

  const frameworks::Context context{.setup_py = read_setup_py(files, dir),
                                    .file_set = files,
                                    .dir = std::string(dir),
                                    .app_dir = app_dir,
                                    .dependencies = frameworks::DependencyLookup(deps),
                                    .package_manager = package_manager,
                                    .pyproject = pyproject,
                                    .entrypoint = entrypoint,
                                    .declared = declared};
  frameworks::Detection detection = frameworks::detect(context);
  std::sort(detection.frameworks.begin(), detection.frameworks.end());
  if (detection.frameworks.size() >= 2) project.diagnostics.push_back(diag::ts101(app_dir, detection.frameworks));
  project.frameworks = std::move(detection.frameworks);
  project.supporting_frameworks = std::move(detection.supporting_frameworks);
  project.deploy_targets = std::move(detection.deploy_targets);
  project.evidence = std::move(detection.evidence);
  project.diagnostics.insert(project.diagnostics.end(), detection.diagnostics.begin(), detection.diagnostics.end());

  project.requires_python =
      pyproject && pyproject->project && pyproject->project->requires_python
          ? pyproject->project->requires_python
          : manifests.script_requires_python;
  project.version_pins = pins.python_version_pins(dir);
  check_pins(project.version_pins, project.requires_python, app_dir, project.diagnostics);
  project.name = project_name(pyproject);
  // Variables are searched only where a framework makes an application: a
  // library's modules, however many, are not read for them. Such a project
  // lets an inventory's caller upload the scripts its hints name, so that
  // its variables are seen as on disk.
  if (makes_application(project)) {
    if (files.is_virtual()) files.enable_script_discovery();
    env::PythonEnvScan env_scan = env::python_env_vars(files, dir, manifest_dirs, decisive_modules(project));
    project.env_vars = std::move(env_scan.reads);
    project.diagnostics.insert(project.diagnostics.end(), env_scan.diagnostics.begin(), env_scan.diagnostics.end());
  }

  stable_sort_records(project.evidence, [](const model::Evidence& a, const model::Evidence& b) {
    return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
  });
  diag::sort_and_dedup(project.diagnostics);

  model::DependencySet set;
  set.ecosystem = "python";
  if (package_manager != "unknown") set.package_manager = package_manager;
  set.manifests = project_files.manifests;
  set.declared = std::move(deps);
  project.dependencies = std::move(set);
  project.is_application = !(pyproject && !pyproject->project && declares_uv_workspace(*pyproject));
  return project;
}

}  // namespace tessan::ecosystems::python
