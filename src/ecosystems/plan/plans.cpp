#include "ecosystems/plan/plans.h"

#include <algorithm>
#include <map>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/applications.h"
#include "ecosystems/plan/node_plan.h"
#include "ecosystems/plan/python_plan.h"

namespace tessan::ecosystems::plan {

namespace {

using DirIndex = std::map<std::string, std::vector<const model::DeployFile*>, std::less<>>;

bool has_python(const model::Application& app) {
  return std::any_of(app.dependencies.begin(), app.dependencies.end(),
                     [](const model::DependencySet& d) { return d.ecosystem == "python"; });
}

/// The first of `items` in each directory, so that every application finds
/// its own in one look-up rather than a pass over all of them.
template <class T>
std::map<std::string_view, const T*> first_by_dir(const std::vector<T>& items) {
  std::map<std::string_view, const T*> out;
  for (const T& item : items) out.try_emplace(item.dir, &item);
  return out;
}

/// Each member directory's workspace: the first that lists it as a member
/// other than its own root.
std::map<std::string_view, const node::RawNodeWorkspace*> workspace_by_member(const node::RawNodeDiscovery& node) {
  std::map<std::string_view, const node::RawNodeWorkspace*> out;
  for (const node::RawNodeWorkspace& workspace : node.workspaces) {
    for (const std::string& member : workspace.members) {
      if (member != workspace.dir) out.try_emplace(member, &workspace);
    }
  }
  return out;
}

/// The ranked deploy files by each directory they or their processes are
/// tied to, in rank order: the only files that can make a layer for an
/// application there.
DirIndex files_by_application(const std::vector<const model::DeployFile*>& ranked) {
  DirIndex out;
  for (const model::DeployFile* file : ranked) {
    std::set<std::string_view> dirs;
    if (file->application_dir) dirs.insert(*file->application_dir);
    for (const model::DeployProcess& process : file->processes) {
      if (process.application_dir) dirs.insert(*process.application_dir);
    }
    for (std::string_view dir : dirs) out[std::string(dir)].push_back(file);
  }
  return out;
}

template <class Map>
auto find_or_null(const Map& map, std::string_view key) -> typename Map::mapped_type {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

void plan_from_layers(model::Application& app, std::vector<PlanLayer> layers,
                      const std::function<std::optional<EcosystemPlan>(std::optional<uint32_t>)>& defaults) {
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

}  // namespace

void plan_for(model::Application& app, const std::vector<model::DeployFile>& deploy_files,
              const std::function<std::optional<EcosystemPlan>(std::optional<uint32_t>)>& defaults) {
  plan_from_layers(app, deploy_file_layers(ranked_deploy_files(deploy_files), app.application_dir), defaults);
}

void fill_deploy_plans(std::vector<model::Application>& applications, const PlanInputs& inputs) {
  const DirIndex deploy_files = files_by_application(ranked_deploy_files(inputs.deploy_files));
  const auto projects = first_by_dir(inputs.projects);
  const auto packages = first_by_dir(inputs.node.packages);
  const auto workspaces = workspace_by_member(inputs.node);
  for (model::Application& app : applications) {
    const auto tied = deploy_files.find(app.application_dir);
    std::vector<PlanLayer> layers =
        tied == deploy_files.end() ? std::vector<PlanLayer>() : deploy_file_layers(tied->second, app.application_dir);
    // Applications of the other stacks arrive with their tool's defaults
    // already in `deploy`; they rank below the deploy files like any other.
    const model::DeployPlan stack_defaults = app.deploy;
    plan_from_layers(app, std::move(layers), [&](std::optional<uint32_t> port) -> std::optional<EcosystemPlan> {
      // The stack leads an application whose Node package only builds its
      // assets, so its tool's defaults come before the package's.
      if (stack_defaults.install || stack_defaults.build || stack_defaults.start || stack_defaults.serves) {
        EcosystemPlan plan;
        plan.defaults.plan = stack_defaults;
        return plan;
      }
      if (has_python(app)) {
        if (const python::Project* project = find_or_null(projects, app.application_dir)) {
          return python_plan(inputs.files, *project, app, inputs.workspace, port.value_or(0));
        }
      }
      if (const node::RawNodePackage* package = find_or_null(packages, app.application_dir)) {
        return node_plan(inputs.files, *package, find_or_null(workspaces, package->dir), app);
      }
      return std::nullopt;
    });
  }
}

}  // namespace tessan::ecosystems::plan
