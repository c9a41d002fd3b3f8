#include "ecosystems/python/frameworks/fastapi/detect.h"

#include <algorithm>

#include "diag/diagnostics.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

constexpr std::string_view kFramework = "fastapi";

/// A dependency is on the evident install path when a plain install of the
/// project brings it: the project's own dependencies, and for uv also the
/// groups uv installs by default.
bool on_install_path(const model::DeclaredDep& dep, std::string_view package_manager) {
  if (dep.group == "project") return true;
  return package_manager == "uv" && (dep.group == "dev" || dep.group == "group:dev");
}

/// What the search for the app object found besides the app itself.
struct AppSearch {
  std::vector<model::Evidence> evidence;
  std::vector<model::Diagnostic> diagnostics;
  bool router_seen = false;  ///< APIRouter usage seen without any app
};

/// The search for the app object to serve: an explicit entrypoint, then
/// `[tool.fastapi]`, then the project's modules. It needs the Python source
/// analysis, which is not part of this build yet; until then no app is found.
AppSearch search_app(const Context&, bool /*declared*/) { return {}; }

}  // namespace

DetectorResult detect(const Context& context) {
  DetectorResult result;
  std::vector<model::DeclaredDep> deps;
  for (std::string_view name : {"fastapi", "fastapi-slim"}) {
    const auto run = context.dependencies.named(name);
    deps.insert(deps.end(), run.begin(), run.end());
  }
  for (const auto& dep : deps) result.evidence.push_back(dependency_evidence(dep));
  auto setup = context.setup_evidence({"fastapi", "fastapi-slim"});
  result.evidence.insert(result.evidence.end(), setup.begin(), setup.end());
  if (!deps.empty()) result.framework = std::string(kFramework);

  const bool on_path = std::any_of(deps.begin(), deps.end(), [&](const model::DeclaredDep& d) {
    return on_install_path(d, context.package_manager);
  });
  if (!deps.empty() && !on_path) {
    for (const auto& dep : deps) {
      result.diagnostics.push_back(diag::of("TS301", {kFramework, dep.group}, context.app_dir));
    }
    result.diagnostics.push_back(diag::of("TS307", {kFramework}, context.app_dir));
  }

  AppSearch search = search_app(context, !deps.empty());
  result.evidence.insert(result.evidence.end(), search.evidence.begin(), search.evidence.end());
  result.diagnostics.insert(result.diagnostics.end(), search.diagnostics.begin(), search.diagnostics.end());

  // No app found: a declared FastAPI still makes a deploy target, one that
  // says what is missing.
  if (!deps.empty()) {
    DeployTarget target;
    target.framework = std::string(kFramework);
    target.confidence = on_path ? "medium" : "low";
    target.diagnostics.push_back(diag::of("TS103", {kFramework}, context.app_dir));
    result.deploy_targets.push_back(std::move(target));
  }
  if (search.router_seen) result.diagnostics.push_back(diag::of("TS104", {}, context.app_dir));
  return result;
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
