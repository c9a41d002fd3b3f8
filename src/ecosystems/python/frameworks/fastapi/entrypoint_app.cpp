// Finding the app in one analysed module, and the module's import name.

#include <algorithm>
#include <map>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "ecosystems/python/modules/factory_calls.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

using modules::kBoundDetail;
constexpr std::string_view kReexportDetail = "re-exported from {}";
using modules::kConditionalDetail;
constexpr std::string_view kInitFile = "__init__.py";

/// The chosen attribute of a module and how it was recognised.
struct Choice {
  std::string attribute;
  std::string kind;    ///< evidence kind
  std::string detail;  ///< evidence detail
  bool is_factory = false;
};

using modules::dotted_to_path;
using modules::join_parts;

bool is_package_init(std::string_view relative) {
  return relative == kInitFile || (relative.ends_with(kInitFile) && relative[relative.size() - kInitFile.size() - 1] == '/');
}

/// Where a `from … import` inside the package `package_dir` (relative to the
/// project, "" for a top-level `__init__.py`) points, relative to the scan
/// root; nothing when the import leaves the project's own packages.
std::optional<std::string> reexport_source(std::string_view dir, std::string_view package_dir, const FromImport& import) {
  // `from . import x` names a submodule or an attribute of the package
  // itself, never a file of its own.
  if (import.module.empty()) return std::nullopt;
  std::string_view base;
  if (import.level == 1) {
    base = package_dir;
  } else {
    // An absolute import is followed only into the package's own top-level
    // package, laid out either directly in the project or under `src/`.
    std::string_view top;
    if (package_dir.starts_with("src/")) {
      base = "src";
      top = package_dir.substr(4);
    } else {
      top = package_dir;
    }
    top = top.substr(0, top.find('/'));
    if (top.empty()) return std::nullopt;
    const std::string_view module = import.module;
    if (!(module == top || (module.starts_with(top) && module[top.size()] == '.'))) return std::nullopt;
  }
  return join_parts({dir, base, dotted_to_path(import.module) + ".py"});
}

/// The first app re-exported by a package `__init__.py`, following one level.
std::optional<Choice> find_reexport(const fileset::FileSet& files, std::string_view dir, std::string_view relative,
                                    const ModuleAnalysis& analysis) {
  const std::string_view package_dir =
      relative == kInitFile ? std::string_view() : relative.substr(0, relative.size() - kInitFile.size() - 1);
  // Many imports may name the same source file; each is read and analysed once.
  std::map<std::string, NameSet, std::less<>> source_apps;
  for (const auto& import : analysis.imports) {
    const auto source = reexport_source(dir, package_dir, import);
    if (!source) continue;
    auto known = source_apps.find(*source);
    if (known == source_apps.end()) {
      files.allow_script(*source);
      NameSet apps;
      if (const auto text = fileset::read_python_source(files, *source)) {
        const ModuleAnalysis reexported = analyze_module(*text);
        apps.insert(reexported.apps.begin(), reexported.apps.end());
      }
      known = source_apps.emplace(*source, std::move(apps)).first;
    }
    if (known->second.contains(import.name)) {
      return Choice{import.local, "app-instance", diag::fill(kReexportDetail, {*source}), false};
    }
  }
  return std::nullopt;
}

/// `app`, else `api`, else the least of `apps` (not empty).
std::string preferred_app(const std::vector<std::string>& apps) {
  for (std::string_view name : {"app", "api"}) {
    if (std::find(apps.begin(), apps.end(), name) != apps.end()) return std::string(name);
  }
  return *std::min_element(apps.begin(), apps.end());
}

std::optional<Choice> choose_attribute(const fileset::FileSet& files, std::string_view dir, std::string_view relative,
                                       const ModuleAnalysis& analysis) {
  if (!analysis.apps.empty()) {
    std::string chosen = preferred_app(analysis.apps);
    return Choice{chosen, "app-instance", diag::fill(kBoundDetail, {chosen}), false};
  }
  if (!analysis.imports.empty() && !analysis.calls.empty()) {
    if (auto built = modules::factory_call_apps(files, dir, relative, analysis, fastapi_class()); !built.empty()) {
      std::string chosen = preferred_app(built);
      return Choice{chosen, "app-instance", diag::fill(kBoundDetail, {chosen}), false};
    }
  }
  if (is_package_init(relative) && !analysis.imports.empty()) {
    if (auto choice = find_reexport(files, dir, relative, analysis)) return choice;
  }
  // A factory a server would have to pass arguments to is never offered.
  for (const std::string& factory : analysis.factories) {
    if (analysis.needs_arguments.contains(factory)) continue;
    return Choice{factory, "factory-function", diag::fill(kBoundDetail, {factory}), true};
  }
  if (!analysis.conditional_apps.empty()) {
    std::string chosen = preferred_app(analysis.conditional_apps);
    return Choice{chosen, "app-instance", diag::fill(kConditionalDetail, {chosen}), false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Resolution> find_app(const fileset::FileSet& files, std::string_view dir, std::string_view relative,
                                   const ModuleAnalysis& analysis, Origin origin) {
  ModuleLocation location = module_location(files, dir, relative);
  // A project-level `__init__.py` names no module that could be imported
  // from inside the project.
  if (location.module.empty()) return std::nullopt;
  auto choice = choose_attribute(files, dir, relative, analysis);
  if (!choice) return std::nullopt;

  Resolution resolution;
  resolution.path = fileset::path_in_record_dir(dir, relative);
  resolution.module = std::move(location.module);
  resolution.import_root = std::move(location.import_root);
  resolution.attribute = std::move(choice->attribute);
  resolution.is_factory = choice->is_factory;
  resolution.origin = origin;
  // A re-exported app ranks as an instance of the package that exports it;
  // the search ranks instances by where it found them.
  const bool conditional = analysis.apps.empty() && !choice->is_factory &&
                           std::find(analysis.conditional_apps.begin(), analysis.conditional_apps.end(),
                                     resolution.attribute) != analysis.conditional_apps.end();
  resolution.rank = choice->is_factory ? Rank::factory_with_defaults
                    : conditional      ? Rank::conditional_binding
                                       : Rank::other_instance;
  resolution.evidence.push_back(model::Evidence{choice->kind, resolution.path, std::nullopt, choice->detail});
  for (const auto& other : analysis.apps) {
    if (other == resolution.attribute) continue;
    resolution.evidence.push_back(
        model::Evidence{"runner-up-candidate", resolution.path, std::nullopt,
                        diag::fill(modules::kRunnerUpDetail, {other, "FastAPI"})});
  }
  const std::string as_string = resolution.module + ":" + resolution.attribute;
  if (resolution.is_factory) resolution.diagnostics.push_back(diag::ts112(resolution.path, resolution.attribute));
  if (origin == Origin::search) resolution.diagnostics.push_back(diag::ts111(resolution.path, as_string));
  return resolution;
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
