// The module a package's `main` names, read for one fact: whether it starts
// a server.
#pragma once

#include <string_view>

#include "fileset/file_set.h"

namespace tessan::ecosystems::node {

/// Whether the module `main` of the package in `dir` ("" for the root)
/// calls `listen(` or `serve(`, as a server's entry module does. A `main`
/// that leaves the package, or a module that is not listed or cannot be
/// read, does not. An inventory's caller is asked for the module.
bool entry_module_listens(const fileset::FileSet& files, std::string_view dir, std::string_view main);

}  // namespace tessan::ecosystems::node
