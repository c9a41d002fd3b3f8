#include "ecosystems/plan/plans.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"
#include "ecosystems/plan/node_plan.h"
#include "ecosystems/plan/python_plan.h"

namespace tessan::ecosystems::plan {

namespace {

bool has_python(const model::Application& app) {
  return std::any_of(app.dependencies.begin(), app.dependencies.end(),
                     [](const model::DependencySet& d) { return d.ecosystem == "python"; });
}

/// The projects, packages and workspace memberships of a scan by
/// directory, looked up once per application: a monorepo of thousands of
/// applications must not search every package for each. The first entry of
/// a directory, in discovery order, is the one kept.
struct ByDirectory {
  std::map<std::string_view, const python::Project*> projects;
  std::map<std::string_view, const node::RawNodePackage*> packages;
  /// The workspace that lists a directory as a member other than its own root.
  std::map<std::string_view, const node::RawNodeWorkspace*> workspaces;

  explicit ByDirectory(const PlanInputs& inputs) {
    for (const python::Project& project : inputs.projects) projects.emplace(project.dir, &project);
    for (const node::RawNodePackage& package : inputs.node.packages) packages.emplace(package.dir, &package);
    for (const node::RawNodeWorkspace& workspace : inputs.node.workspaces) {
      for (const std::string& member : workspace.members) {
        if (member != workspace.dir) workspaces.emplace(member, &workspace);
      }
    }
  }

  template <class T>
  static const T* at(const std::map<std::string_view, const T*>& index, std::string_view dir) {
    const auto it = index.find(dir);
    return it == index.end() ? nullptr : it->second;
  }
};

}  // namespace

void plan_for(model::Application& app, const std::vector<model::DeployFile>& deploy_files,
              const std::function<std::optional<EcosystemPlan>(std::optional<uint32_t>)>& defaults) {
  std::vector<PlanLayer> layers = deploy_file_layers(deploy_files, app.application_dir);
  std::optional<uint32_t> port;
  for (const PlanLayer& layer : layers) {
    if (!port && layer.plan.port) port = layer.plan.port;
  }
  std::vector<model::Evidence> evidence;
  std::optional<EcosystemPlan> ecosystem = defaults(port);
  std::optional<model::Command> default_start;
  if (ecosystem) {
    default_start = ecosystem->defaults.plan.start;
    layers.push_back(std::move(ecosystem->scripts));
    layers.push_back(std::move(ecosystem->defaults));
    evidence = std::move(ecosystem->evidence);
  }
  app.deploy = decide_plan(layers, evidence);
  if (ecosystem) {
    auto& diagnostics = app.diagnostics;
    diagnostics.insert(diagnostics.end(), ecosystem->diagnostics.begin(), ecosystem->diagnostics.end());
    const bool default_started = default_start && app.deploy.start &&
                                 app.deploy.start->command == default_start->command &&
                                 app.deploy.start->source == default_start->source;
    if (default_started) {
      diagnostics.insert(diagnostics.end(), ecosystem->start_diagnostics.begin(), ecosystem->start_diagnostics.end());
    }
    diag::sort_and_dedup(diagnostics);
  }
  app.evidence.insert(app.evidence.end(), evidence.begin(), evidence.end());
  assembly::sort_and_dedup_evidence(app.evidence);
}

void fill_deploy_plans(std::vector<model::Application>& applications, const PlanInputs& inputs) {
  const ByDirectory by_dir(inputs);
  for (model::Application& app : applications) {
    // Applications of the other stacks arrive with their tool's defaults
    // already in `deploy`; they rank below the deploy files like any other.
    const model::DeployPlan stack_defaults = app.deploy;
    plan_for(app, inputs.deploy_files, [&](std::optional<uint32_t> port) -> std::optional<EcosystemPlan> {
      // The stack leads an application whose Node package only builds its
      // assets, so its tool's defaults come before the package's.
      if (stack_defaults.install || stack_defaults.build || stack_defaults.start || stack_defaults.serves) {
        EcosystemPlan plan;
        plan.defaults.plan = stack_defaults;
        return plan;
      }
      if (has_python(app)) {
        if (const python::Project* project = ByDirectory::at(by_dir.projects, app.application_dir)) {
          return python_plan(inputs.files, *project, app, inputs.workspace, port.value_or(0));
        }
      }
      if (const node::RawNodePackage* package = ByDirectory::at(by_dir.packages, app.application_dir)) {
        return node_plan(inputs.files, *package, ByDirectory::at(by_dir.workspaces, package->dir), app);
      }
      for (const OtherDefaults& other : inputs.other_defaults) {
        if (auto plan = other(app, port)) return plan;
      }
      return std::nullopt;
    });
  }
}

}  // namespace tessan::ecosystems::plan
