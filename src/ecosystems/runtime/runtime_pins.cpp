#include "ecosystems/runtime/runtime_pins.h"

namespace tessan::ecosystems::runtime {

std::vector<RuntimePin> python_version_pins(const fileset::FileSet&, std::string_view) { return {}; }
std::vector<RuntimePin> node_version_pins(const fileset::FileSet&, std::string_view) { return {}; }

}  // namespace tessan::ecosystems::runtime
