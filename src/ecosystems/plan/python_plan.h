// The Python part of a deploy plan: the install of the project's package
// manager, the start of its entrypoint by the server it declares, and
// Django's release and build steps.
#pragma once

#include <cstdint>
#include <optional>

#include "ecosystems/plan/layers.h"
#include "ecosystems/python/project.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

/// The defaults of the Python application `app` (built from `project`),
/// started on `port`. `workspace` is the workspace of the effective root.
EcosystemPlan python_plan(const fileset::FileSet& files, const python::Project& project,
                          const model::Application& app, const std::optional<model::Workspace>& workspace,
                          uint32_t port);

}  // namespace tessan::ecosystems::plan
