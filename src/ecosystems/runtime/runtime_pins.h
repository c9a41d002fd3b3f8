// Runtime version pins (.python-version, .nvmrc, .node-version,
// .tool-versions) that apply to a project directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"

namespace tessan::ecosystems::runtime {

/// One pin value as written in a pin file.
struct RuntimePin {
  std::string source;  ///< path of the pin file, relative to the scan root
  std::string value;
};

std::vector<RuntimePin> python_version_pins(const fileset::FileSet& files, std::string_view dir);
std::vector<RuntimePin> node_version_pins(const fileset::FileSet& files, std::string_view dir);

}  // namespace tessan::ecosystems::runtime
