// What a package is to the others of the scan: a library they depend on,
// or a template that a `create-*` package copies out.
#pragma once

#include <vector>

#include "ecosystems/node/discovery.h"

namespace tessan::ecosystems::node {

/// Marks every package whose name another package of the scan declares as
/// a dependency (`consumed`), and takes the lead from the tentative server
/// signals of such packages, of libraries and of workspace roots (which
/// declare dependencies for their members): a module that only creates a
/// server object for others to mount is no server of its own.
void mark_consumed_libraries(std::vector<RawNodePackage>& packages, const std::vector<RawNodeWorkspace>& workspaces);

/// Marks scaffolding templates (`not_deployed` "template"): packages whose
/// directory holds a `{{` or `}}` placeholder, and packages below a
/// `create-*` package inside a directory named `template`, `templates` or
/// `template-*`.
void mark_templates(std::vector<RawNodePackage>& packages);

}  // namespace tessan::ecosystems::node
