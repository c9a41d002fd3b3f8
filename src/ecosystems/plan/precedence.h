// The one rule that decides each part of a deploy plan: the repository's
// deploy files first (platform configuration, then Procfile, then compose,
// then Dockerfile), then the package's own scripts, then the defaults of
// its ecosystem and framework.
//
// The seam for every ecosystem: an ecosystem states what it would do
// unaided as one `PlanLayer` of defaults (install by its package manager,
// build and start by its framework or tool) and hands it to
// `decide_plan` with the layers above it; nothing here knows which
// ecosystem a layer came from. A stack added later builds its defaults
// layer the same way and calls `plan_for` (plans.h) or `decide_plan`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::plan {

/// What one source says about a plan; parts it says nothing about stay
/// empty. `port_source` holds the source word of `port`.
struct PlanLayer {
  model::DeployPlan plan;
  /// The deploy file it came from, when it came from one.
  std::optional<std::string> deploy_file;
};

/// The files of role "deploy" of a kind that ranks, in rank order, then by
/// path: what `deploy_file_layers` reads, sorted once for all applications.
std::vector<const model::DeployFile*> ranked_deploy_files(const std::vector<model::DeployFile>& files);

/// The layers the deploy files of `application_dir` make, best first: one
/// per file of `ranked` tied to the application (or whose processes are),
/// in the order of `ranked`. A "web" process, a process named "start", or
/// a Dockerfile's or compose file's process for the application gives
/// `start`; "release" gives `release`; "build" and "install" give those
/// parts; a "publish" process of a platform configuration names the output
/// directory. Ports come from the file's first port.
std::vector<PlanLayer> deploy_file_layers(const std::vector<const model::DeployFile*>& ranked,
                                          std::string_view application_dir);

/// The plan: each part from the first layer that has it. Values of later
/// layers that differ from the chosen one go to `evidence` (kind
/// "deploy-plan") as the losers.
model::DeployPlan decide_plan(const std::vector<PlanLayer>& layers, std::vector<model::Evidence>& evidence);

}  // namespace tessan::ecosystems::plan
