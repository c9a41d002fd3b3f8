// Application assembly: Python projects and Node packages become one ordered
// list of applications.
#pragma once

#include <vector>

#include "ecosystems/assembly/test_code.h"
#include "ecosystems/node/discovery.h"
#include "ecosystems/python/project.h"
#include "ecosystems/stacks/raw_project.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// The applications, in directory order. A project in test code is one only
/// when `pointed` points into it. Notices about Node packages that make no
/// application go to `notes`, when given. The projects of other stacks come
/// after Python's and before Node's, so that a Node package in their
/// directory, or one building the assets they serve, merges into them.
std::vector<model::Application> applications(const std::vector<python::Project>& projects,
                                             const node::RawNodeDiscovery& node_discovery,
                                             const PointedAt& pointed = {},
                                             std::vector<model::Diagnostic>* notes = nullptr,
                                             const std::vector<stacks::RawStackProject>& stack_projects = {});

/// Whether any technology of `app` has the primary role: what makes it an
/// application at all.
bool has_primary(const model::Application& app);

/// Gives `app` exactly one TS101 when it holds two or more primary
/// technologies (named in technology order) and none otherwise, replacing
/// any TS101 it carried from an earlier state.
void note_primaries(model::Application& app);

/// Sorts technologies by role, kind and name, stably.
void sort_technologies(std::vector<model::Technology>& technologies);

/// Adds `technology`, merging it into an entry of the same name and kind.
void merge_technology(std::vector<model::Technology>& technologies, model::Technology technology);

/// Sorts evidence by path, kind, detail (stably; the span takes no part) and
/// keeps the first of each run equal in kind, path and detail.
void sort_and_dedup_evidence(std::vector<model::Evidence>& evidence);

}  // namespace tessan::ecosystems::assembly
