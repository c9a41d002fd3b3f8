// Application objects a module builds by calling a factory that another of
// the project's modules defines: `from app.factory import create_app`, then
// `app = create_app()`. The factory's module is read to be sure it builds an
// application; nothing is imported or run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/modules/module_analysis.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::python::modules {

/// At most this many modules are read for the factories one module imports.
inline constexpr size_t kMaxFactorySources = 8;

/// The names `analysis` (of the module `relative` to the project in `dir`)
/// binds at module level to a call of a factory of `app_class` imported
/// from the project (an absolute import under the project's import roots,
/// or a relative one beside the module), in statement order. The factory
/// modules are allowed for upload before they are read.
std::vector<std::string> factory_call_apps(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view relative, const ModuleAnalysis& analysis,
                                           const AppClass& app_class);

}  // namespace tessan::ecosystems::python::modules
