// The deploy plan of an application of another stack, from the defaults
// of its build tool.
#pragma once

#include "ecosystems/stacks/raw_project.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// Install, build and start as the stack's own tool does them; a start
/// only where the built artefact is certain, and never a development server.
model::DeployPlan stack_deploy_plan(const stacks::RawStackProject& project);

}  // namespace tessan::ecosystems::assembly
