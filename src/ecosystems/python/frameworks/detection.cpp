/*
 * Runs the Django, FastAPI and Flask detectors for one project and combines their results into one
 * Detection. Also holds the helpers the detectors share: a binary-search view over dependencies
 * sorted by name, evidence built from setup.py mentions and declared dependencies, and the test
 * for whether a plain install brings a dependency. Django and FastAPI run first, so that a Django
 * application FastAPI mounts becomes a supporting framework, not a start target. Once every result
 * is merged, the caller's entrypoint and the deploy-file targets are checked against what all the
 * detectors took.
 */
#include "ecosystems/python/frameworks/detection.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/django.h"
#include "ecosystems/python/frameworks/fastapi/detect.h"
#include "ecosystems/python/frameworks/flask.h"

namespace tessan::ecosystems::python::frameworks {

namespace {
// Filled with the dependency as written and its group.
constexpr std::string_view kDependencyDetail = "{} in `{}`";
constexpr std::string_view kSetupDetail = "setup.py mentions {} (string scan; not executed)";

/// The caller's entrypoint option is validated by the detector of each
/// framework the project has; when none took it and none said why, it names
/// nothing any of them serves.
void check_entrypoint_taken(const Context& context, Detection& detection) {
  // Only a deploy target whose entrypoint came from the caller's hint counts as taking the
  // entrypoint.
  const bool taken = std::any_of(detection.deploy_targets.begin(), detection.deploy_targets.end(),
                                 [](const DeployTarget& t) { return t.entrypoint && t.entrypoint->source == "hint"; });
  // If any detector already reported TS503, TS504 or TS507, the missing target is explained, and
  // no generic TS507 is added.
  const bool explained = std::any_of(detection.diagnostics.begin(), detection.diagnostics.end(), [](const auto& d) {
    return d.code == "TS503" || d.code == "TS504" || d.code == "TS507";
  });
  if (!taken && !explained) {
    detection.diagnostics.push_back(diag::ts507(context.app_dir, *context.entrypoint, "FastAPI, Flask or Django"));
  }
}
// True when any deploy target of the result lists `framework` among its mounts.
bool mounts(const DetectorResult& result, std::string_view framework) {
  return std::any_of(result.deploy_targets.begin(), result.deploy_targets.end(), [&](const DeployTarget& target) {
    return std::find(target.mounts.begin(), target.mounts.end(), framework) != target.mounts.end();
  });
}
}  // namespace

std::span<const model::DeclaredDep> DependencyLookup::named(std::string_view name) const {
  // This relies on the vector being sorted by `name`. For the names [django, django, flask],
  // named("django") gives the first two, and a name that is absent gives an empty span.
  const auto& deps = *sorted_;
  auto first = std::lower_bound(deps.begin(), deps.end(), name,
                                [](const model::DeclaredDep& d, std::string_view n) { return d.name < n; });
  auto last = std::upper_bound(first, deps.end(), name,
                               [](std::string_view n, const model::DeclaredDep& d) { return n < d.name; });
  return {first, last};
}

std::vector<model::Evidence> Context::setup_evidence(std::initializer_list<std::string_view> names) const {
  std::vector<model::Evidence> out;
  // With no setup.py scan, there is no evidence.
  if (!setup_py) return out;
  for (const auto& mention : setup_py->mentions) {
    if (std::find(names.begin(), names.end(), mention) == names.end()) continue;
    out.push_back(model::Evidence{"marker-file", setup_py->path, std::nullopt, diag::fill(kSetupDetail, {mention})});
  }
  return out;
}

model::Evidence dependency_evidence(const model::DeclaredDep& dep) {
  return model::Evidence{"dependency-declared", dep.source.path, std::nullopt,
                         diag::fill(kDependencyDetail, {dep.raw, dep.group})};
}

bool on_install_path(const model::DeclaredDep& dep, std::string_view package_manager) {
  // The groups "project" and "poetry:main" count for every package manager. "dev" and "group:dev"
  // count only under uv, and any other group, such as "test", never counts.
  if (dep.group == "project" || dep.group == "poetry:main") return true;
  return package_manager == "uv" && (dep.group == "dev" || dep.group == "group:dev");
}

bool any_on_install_path(std::span<const model::DeclaredDep> deps, std::string_view package_manager) {
  return std::any_of(deps.begin(), deps.end(),
                     [&](const model::DeclaredDep& d) { return on_install_path(d, package_manager); });
}

void Detection::merge(DetectorResult result) {
  // A detector that found no framework still adds its targets, evidence, diagnostics and misses.
  if (result.framework) frameworks.push_back(std::move(*result.framework));
  auto append = [](auto& into, auto& from) {
    into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  append(deploy_targets, result.deploy_targets);
  append(evidence, result.evidence);
  append(diagnostics, result.diagnostics);
  // Each DeclaredMiss index points into context.declared, which all detectors share, so the misses
  // stay meaningful after merging.
  append(declared_misses, result.declared_misses);
}

Detection detect(const Context& context) {
  Detection detection;
  DetectorResult django = django::detect(context);
  DetectorResult fastapi = fastapi::detect(context);
  // Only Django's targets and TS506 diagnostics are dropped. Its evidence, its other diagnostics
  // and its declared misses are still merged.
  if (django.framework && mounts(fastapi, "django")) {
    // Served inside the FastAPI application, Django is no start target of
    // its own: what its resolver could not find is no concern.
    detection.supporting_frameworks.push_back(std::move(*django.framework));
    django.framework.reset();
    django.deploy_targets.clear();
    std::erase_if(django.diagnostics, [](const model::Diagnostic& d) { return d.code == "TS506"; });
  }
  detection.merge(std::move(django));
  detection.merge(std::move(fastapi));
  detection.merge(flask::detect(context));
  // This runs after all three merges, so a hint taken or explained by any detector is seen.
  if (context.entrypoint) check_entrypoint_taken(context, detection);
  std::vector<std::string> taken;
  for (const DeployTarget& target : detection.deploy_targets) {
    // Only targets found through a deploy file mark their text as taken. Hint and inferred targets
    // never cancel a TS509.
    if (target.entrypoint && target.entrypoint->source == "deploy-file") taken.push_back(target.entrypoint->as_string);
  }
  // TS509 diagnostics are appended last, after every detector's own diagnostics.
  auto unresolved = unresolved_declared(context.declared, detection.declared_misses, taken);
  detection.diagnostics.insert(detection.diagnostics.end(), unresolved.begin(), unresolved.end());
  return detection;
}

}  // namespace tessan::ecosystems::python::frameworks
