// Application assembly: Python projects and Node packages become one ordered
// list of applications.
#pragma once

#include <vector>

#include "ecosystems/node/discovery.h"
#include "ecosystems/python/project.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// The applications, in directory order. Notices about Node packages that
/// make no application go to `notes`, when given.
std::vector<model::Application> applications(const std::vector<python::Project>& projects,
                                             const node::RawNodeDiscovery& node_discovery,
                                             std::vector<model::Diagnostic>* notes = nullptr);

/// Whether any technology of `app` has the primary role: what makes it an
/// application at all.
bool has_primary(const model::Application& app);

/// Adds `technology`, merging it into an entry of the same name and kind.
void merge_technology(std::vector<model::Technology>& technologies, model::Technology technology);

/// Sorts evidence by path, kind, detail (stably; the span takes no part) and
/// keeps the first of each run equal in kind, path and detail.
void sort_and_dedup_evidence(std::vector<model::Evidence>& evidence);

}  // namespace tessan::ecosystems::assembly
