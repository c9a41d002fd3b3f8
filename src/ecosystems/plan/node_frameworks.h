// What each Node framework does unaided: the production server it has (if
// any), the directory its build leaves, whether that directory is served
// as files or run, and the port its server takes. Settings in the
// framework's own configuration file refine the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::plan {

/// A framework's defaults for one package, relative to the package.
struct FrameworkDefaults {
  std::string framework;
  std::optional<std::string> start;  ///< words; `node ...` or a dependency's program
  std::optional<std::string> output_dir;
  std::optional<std::string> serves;  ///< "server" or "static"
  std::optional<uint32_t> port;
  /// Why a default was kept or a setting read, for the evidence.
  std::vector<model::Evidence> evidence;
};

/// The defaults of the first framework of the table that `technologies`
/// names, read against the package's configuration files; nothing when the
/// table names none of them.
std::optional<FrameworkDefaults> framework_defaults(const fileset::FileSet& files,
                                                    const node::RawNodePackage& package,
                                                    const std::vector<std::string>& technologies);

}  // namespace tessan::ecosystems::plan
