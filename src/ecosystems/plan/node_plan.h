// The Node part of a deploy plan: the install of the package manager, the
// package's own scripts, and its framework's defaults.
#pragma once

#include "ecosystems/node/discovery.h"
#include "ecosystems/plan/layers.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

/// `workspace` is the Node workspace `package` is a member of, or null.
EcosystemPlan node_plan(const fileset::FileSet& files, const node::RawNodePackage& package,
                        const node::RawNodeWorkspace* workspace, const model::Application& app);

}  // namespace tessan::ecosystems::plan
