// Deploy plans for the assembled applications: each application's deploy
// files, its package's scripts and its ecosystem's defaults, decided by the
// one precedence rule (precedence.h).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "ecosystems/plan/layers.h"
#include "ecosystems/python/project.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

struct PlanInputs {
  const fileset::FileSet& files;
  const std::vector<python::Project>& projects;
  const node::RawNodeDiscovery& node;
  const std::optional<model::Workspace>& workspace;
  const std::vector<model::DeployFile>& deploy_files;
};

/// The plan of `app` from its layers (deploy files, then its package's
/// scripts, then `defaults` built for the port the deploy files decided),
/// with the evidence and diagnostics of its making added to `app`.
void plan_for(model::Application& app, const std::vector<model::DeployFile>& deploy_files,
              const std::function<std::optional<EcosystemPlan>(std::optional<uint32_t>)>& defaults);

/// Fills `deploy` of every application.
void fill_deploy_plans(std::vector<model::Application>& applications, const PlanInputs& inputs);

}  // namespace tessan::ecosystems::plan
