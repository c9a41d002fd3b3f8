// Merging Node packages into the applications list.
#pragma once

#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// Processes every package of `node_discovery` against `applications`
/// (initially the Python applications): merges a package into the
/// application of its directory or appends a new one. A package left out
/// that builds or starts adds a notice to `notes`, when given.
/// Whether the package makes an application of its own: a framework that
/// leads, a standalone Vite setup or a fallback, in a package that is no
/// native shell, e-mail template or scaffolding template.
bool makes_application(const node::RawNodePackage& package);

/// Whether a Node package in `package_dir`, strictly below `application_dir`
/// (both as records write them, "." for the root), may join that
/// application: not when the path between them passes through test code.
bool may_join_from_below(std::string_view package_dir, std::string_view application_dir);

/// Whether a framework of its own leads the package.
bool leads_with_framework(const node::RawNodePackage& package);

void merge_node_applications(std::vector<model::Application>& applications,
                             const node::RawNodeDiscovery& node_discovery,
                             std::vector<model::Diagnostic>* notes = nullptr);

}  // namespace tessan::ecosystems::assembly
