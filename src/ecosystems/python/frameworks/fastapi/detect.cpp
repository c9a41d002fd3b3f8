/*
 * Reports FastAPI from declared `fastapi` or `fastapi-slim` dependencies and their setup evidence,
 * warns when none lies on the install path, then hands the deploy-target search to
 * `add_deploy_target`, which runs even without a dependency.
 */
#include "ecosystems/python/frameworks/fastapi/detect.h"

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/fastapi/deploy_target.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

constexpr std::string_view kFramework = "fastapi";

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
  // Setup evidence alone does not name the framework; only a declared dependency does.
  if (!deps.empty()) result.framework = std::string(kFramework);

  const bool on_path = any_on_install_path(deps, context.package_manager);
  // One TS301 per dependency, each naming its group, then a single TS307 for the framework.
  if (!deps.empty() && !on_path) {
    for (const auto& dep : deps) {
      result.diagnostics.push_back(diag::of("TS301", {kFramework, dep.group}, context.app_dir));
    }
    result.diagnostics.push_back(diag::of("TS307", {kFramework}, context.app_dir));
  }

  // The app object to serve: the caller's entrypoint, then `[tool.fastapi]`,
  // then the project's modules.
  add_deploy_target(context, !deps.empty(), on_path, result);
  return result;
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
