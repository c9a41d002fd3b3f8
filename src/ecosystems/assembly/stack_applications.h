// Applications of the stacks other than Python and Node.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// Adds an application for every project that is one: it declares a web
/// framework, or serves without one (a listening Go `main` package, a Rack
/// `config.ru`, a static site). A project inside a desktop shell, or in a
/// directory that already has an application or one of `claimed`, adds
/// none: what was an application before stays as it was.
void add_stack_applications(std::vector<model::Application>& applications,
                            const std::vector<stacks::RawStackProject>& projects,
                            const std::set<std::string, std::less<>>& claimed);

/// Whether the project makes an application by the rule above (directory
/// clashes aside).
bool is_stack_application(const stacks::RawStackProject& project);

}  // namespace tessan::ecosystems::assembly
