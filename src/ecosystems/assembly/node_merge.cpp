// Placeholder: replaced by the real Node merge.
#include "ecosystems/assembly/node_merge.h"

namespace tessan::ecosystems::assembly {

void merge_node_applications(std::vector<model::Application>&, const node::RawNodeDiscovery&) {}

}  // namespace tessan::ecosystems::assembly
