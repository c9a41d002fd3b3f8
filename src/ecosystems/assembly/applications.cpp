#include "ecosystems/assembly/applications.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/asset_pipeline.h"
#include "ecosystems/assembly/env_merge.h"
#include "ecosystems/assembly/node_merge.h"
#include "ecosystems/assembly/stack_applications.h"
#include "lib/text/sorted_runs.h"

namespace tessan::ecosystems::assembly {

namespace {

using model::Application;
using model::Evidence;
using model::Technology;

/// The frameworks a project names, together with those of its deploy
/// targets, sorted and without repeats.
std::vector<std::string> framework_names(const python::Project& project) {
  std::vector<std::string> names = project.frameworks;
  for (const auto& target : project.deploy_targets) names.push_back(target.framework);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Technology framework_technology(const python::Project& project, const std::string& name) {
  Technology t{name, "framework", "primary", "high", project.evidence};
  for (const auto& target : project.deploy_targets) {
    if (target.framework == name) {
      t.confidence = target.confidence;
      t.evidence = target.evidence;
      break;
    }
  }
  return t;
}

Application python_application(const python::Project& project) {
  Application app;
  app.application_dir = project.dir;
  app.name = project.name;
  app.technologies.push_back(Technology{"python", "language", "supporting", "high", project.evidence});
  for (const auto& name : framework_names(project)) app.technologies.push_back(framework_technology(project, name));
  for (const auto& name : project.supporting_frameworks) {
    app.technologies.push_back(Technology{name, "framework", "supporting", "high", project.evidence});
  }
  sort_technologies(app.technologies);

  for (const auto& target : project.deploy_targets) {
    if (target.entrypoint) {
      app.entrypoint = target.entrypoint;
      break;
    }
  }
  if (project.dependencies) app.dependencies.push_back(*project.dependencies);
  app.env_vars = project.env_vars;

  model::PythonInfo python;
  python.requires_python = project.requires_python;
  for (const auto& pin : project.version_pins) python.version_pins.push_back(model::VersionPin{pin.source, pin.value});
  app.python = std::move(python);
  app.evidence = project.evidence;

  app.diagnostics = project.diagnostics;
  for (const auto& target : project.deploy_targets) {
    app.diagnostics.insert(app.diagnostics.end(), target.diagnostics.begin(), target.diagnostics.end());
  }
  // A FastAPI app found without a FastAPI dependency is a primary framework
  // the project's own count did not include.
  note_primaries(app);
  diag::sort_and_dedup(app.diagnostics);
  return app;
}

std::vector<Application> python_applications(const std::vector<python::Project>& projects) {
  std::vector<Application> apps;
  for (const auto& project : projects) {
    if (project.is_application) apps.push_back(python_application(project));
  }
  return apps;
}

/// Directories whose Node package leads with a framework of its own: they
/// keep the application it makes, while a package that only builds assets
/// joins the server of its directory.
std::set<std::string, std::less<>> framework_package_dirs(const node::RawNodeDiscovery& node_discovery) {
  std::set<std::string, std::less<>> dirs;
  for (const node::RawNodePackage& package : node_discovery.packages) {
    if (leads_with_framework(package)) dirs.insert(package.dir);
  }
  return dirs;
}

std::vector<AssetHost> asset_hosts(const std::vector<stacks::RawStackProject>& stack_projects) {
  std::vector<AssetHost> hosts;
  for (const stacks::RawStackProject& project : stack_projects) {
    if (!project.asset_paths.empty() && is_stack_application(project)) {
      hosts.push_back({project.dir, project.asset_paths});
    }
  }
  return hosts;
}

}  // namespace

std::vector<Application> applications(const std::vector<python::Project>& projects,
                                      const node::RawNodeDiscovery& node_discovery, const PointedAt& pointed,
                                      std::vector<model::Diagnostic>* notes,
                                      const std::vector<stacks::RawStackProject>& stack_projects) {
  std::vector<Application> apps = python_applications(projects);
  add_stack_applications(apps, stack_projects, framework_package_dirs(node_discovery));
  const auto routed = route_asset_pipelines(node_discovery, asset_hosts(stack_projects));
  // A package in test code that makes no application is no one's concern:
  // it gets no notice either, unless the caller pointed at it.
  std::vector<model::Diagnostic> package_notes;
  merge_node_applications(apps, routed ? *routed : node_discovery, notes ? &package_notes : nullptr);
  for (auto& note : package_notes)
    if (!note.path || !in_test_code(*note.path, pointed)) notes->push_back(std::move(note));
  for (Application& app : apps) app.env_vars = merge_env_vars(std::move(app.env_vars));
  // An application is something with a primary technology; a project that
  // only shows the language is not one. Nor is a test fixture, unless the
  // caller pointed at it.
  apps.erase(std::remove_if(apps.begin(), apps.end(),
                            [&](const Application& a) {
                              return !has_primary(a) || in_test_code(a.application_dir, pointed);
                            }),
             apps.end());
  std::stable_sort(apps.begin(), apps.end(),
                   [](const Application& a, const Application& b) { return a.application_dir < b.application_dir; });
  return apps;
}

bool has_primary(const Application& app) {
  return std::any_of(app.technologies.begin(), app.technologies.end(),
                     [](const Technology& t) { return t.role == "primary"; });
}

void note_primaries(Application& app) {
  auto& diagnostics = app.diagnostics;
  diagnostics.erase(std::remove_if(diagnostics.begin(), diagnostics.end(),
                                   [](const model::Diagnostic& d) { return d.code == "TS101"; }),
                    diagnostics.end());
  std::vector<std::string> primaries;
  for (const Technology& t : app.technologies) {
    if (t.role == "primary") primaries.push_back(t.name);
  }
  if (primaries.size() >= 2) diagnostics.push_back(diag::ts101(app.application_dir, primaries));
}

void sort_technologies(std::vector<Technology>& technologies) {
  std::stable_sort(technologies.begin(), technologies.end(), [](const Technology& a, const Technology& b) {
    return std::tie(a.role, a.kind, a.name) < std::tie(b.role, b.kind, b.name);
  });
}

void merge_technology(std::vector<Technology>& technologies, Technology technology) {
  auto same = std::find_if(technologies.begin(), technologies.end(), [&](const Technology& t) {
    return t.name == technology.name && t.kind == technology.kind;
  });
  if (same == technologies.end()) {
    technologies.push_back(std::move(technology));
    return;
  }
  // A supporting mention never lowers a primary role; the first confidence stays.
  if (technology.role == "primary") same->role = "primary";
  auto& evidence = same->evidence;
  evidence.insert(evidence.end(), std::make_move_iterator(technology.evidence.begin()),
                  std::make_move_iterator(technology.evidence.end()));
  sort_and_dedup_evidence(evidence);
}

void sort_and_dedup_evidence(std::vector<Evidence>& evidence) {
  const auto before = [](const Evidence& a, const Evidence& b) {
    return std::tie(a.path, a.kind, a.detail) < std::tie(b.path, b.kind, b.detail);
  };
  // Evidence arrives as a few runs already in order: each technology's,
  // a language's files in path order among them.
  text::sort_runs(evidence.begin(), evidence.end(), before);
  evidence.erase(std::unique(evidence.begin(), evidence.end(),
                             [](const Evidence& a, const Evidence& b) {
                               return a.kind == b.kind && a.path == b.path && a.detail == b.detail;
                             }),
                 evidence.end());
}

}  // namespace tessan::ecosystems::assembly
