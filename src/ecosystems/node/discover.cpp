#include "ecosystems/node/discovery.h"

namespace tessan::ecosystems::node {

RawNodeDiscovery discover(const fileset::FileSet&) { return {}; }

}  // namespace tessan::ecosystems::node
