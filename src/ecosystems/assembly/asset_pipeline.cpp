#include "ecosystems/assembly/asset_pipeline.h"

#include "ecosystems/assembly/node_merge.h"

namespace tessan::ecosystems::assembly {

namespace {

/// Whether `path` is `dir` (record notation) or lies below it.
bool inside(std::string_view path, std::string_view dir) {
  if (dir == ".") return true;
  return path == dir || (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

/// The host whose served files lie inside the package, when exactly one
/// such host exists.
const AssetHost* host_of(const node::RawNodePackage& package, const std::vector<AssetHost>& hosts) {
  const AssetHost* found = nullptr;
  for (const AssetHost& host : hosts) {
    if (host.application_dir == package.dir) continue;
    for (const std::string& path : host.asset_paths) {
      if (!inside(path, package.dir)) continue;
      if (found && found != &host) return nullptr;
      found = &host;
    }
  }
  return found;
}

}  // namespace

std::optional<node::RawNodeDiscovery> route_asset_pipelines(const node::RawNodeDiscovery& discovery,
                                                            const std::vector<AssetHost>& hosts) {
  std::optional<node::RawNodeDiscovery> routed;
  for (size_t i = 0; i < discovery.packages.size(); ++i) {
    const node::RawNodePackage& package = discovery.packages[i];
    // The root package holds the whole repository: it is nobody's pipeline.
    if (package.dir == "." || leads_with_framework(package)) continue;
    const AssetHost* host = host_of(package, hosts);
    if (!host) continue;
    if (!routed) routed = discovery;
    routed->packages[i].dir = host->application_dir;
  }
  return routed;
}

}  // namespace tessan::ecosystems::assembly
