#include "ecosystems/workspace/workspace.h"

namespace tessan::ecosystems::workspace {

EffectiveRoot discover_upward(const std::string& root, bool, bool) { return EffectiveRoot{root, ".", "."}; }

std::pair<std::vector<model::Diagnostic>, std::optional<model::Workspace>> discover_at_root(
    const fileset::FileSet&, const node::RawNodeDiscovery&, bool, bool) {
  return {};
}

}  // namespace tessan::ecosystems::workspace
