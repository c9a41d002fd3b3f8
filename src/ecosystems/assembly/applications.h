// Application assembly: Python projects and Node packages become one ordered
// list of applications.
#pragma once

#include <vector>

#include "ecosystems/node/discovery.h"
#include "ecosystems/python/project.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

std::vector<model::Application> applications(const std::vector<python::Project>& projects,
                                             const node::RawNodeDiscovery& node_discovery);

/// Adds `technology`, merging it into an entry of the same name and kind.
void merge_technology(std::vector<model::Technology>& technologies, model::Technology technology);

}  // namespace tessan::ecosystems::assembly
