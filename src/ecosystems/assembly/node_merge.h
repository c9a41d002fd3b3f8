// Merging Node packages into the applications list.
#pragma once

#include <vector>

#include "ecosystems/node/discovery.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// Processes every package of `node_discovery` against `applications`
/// (initially the Python applications): merges a package into the
/// application of its directory or appends a new one. A package left out
/// that builds or starts adds a notice to `notes`, when given.
/// Whether the package makes an application of its own: a framework that
/// leads, a standalone Vite setup or a fallback.
bool makes_application(const node::RawNodePackage& package);

/// Whether a framework of its own leads the package.
bool leads_with_framework(const node::RawNodePackage& package);

void merge_node_applications(std::vector<model::Application>& applications,
                             const node::RawNodeDiscovery& node_discovery,
                             std::vector<model::Diagnostic>* notes = nullptr);

}  // namespace tessan::ecosystems::assembly
