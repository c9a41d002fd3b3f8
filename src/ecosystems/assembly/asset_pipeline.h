// A Node package that only builds the assets another application serves
// is part of that application, not one of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ecosystems/node/discovery.h"

namespace tessan::ecosystems::assembly {

/// An application and the repository paths of built files it serves.
struct AssetHost {
  std::string application_dir;
  std::vector<std::string> asset_paths;
};

/// The discovery with every package that is only the asset pipeline of a
/// host moved into the host's directory, where it merges as supporting;
/// nothing when no package moves. A package is a host's pipeline when the
/// host serves files from inside the package's directory (its build
/// output) and no framework of its own leads it.
std::optional<node::RawNodeDiscovery> route_asset_pipelines(const node::RawNodeDiscovery& discovery,
                                                            const std::vector<AssetHost>& hosts);

}  // namespace tessan::ecosystems::assembly
