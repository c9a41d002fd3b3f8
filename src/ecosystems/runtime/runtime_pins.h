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

/// `dir` and each directory above it, nearest first, ending with "" (the
/// root); "." counts as the root. Views into `dir`, so a deep directory
/// costs no copy of each prefix.
std::vector<std::string_view> ancestors_inclusive(std::string_view dir);

/// The whitespace-separated words of every line, each line cut at its
/// first `#`.
std::vector<std::string> version_values(std::string_view text);

/// The pins of the nearest `name` at or above `dir`. The nearest listed
/// file decides, even when it is unreadable or holds no value.
std::vector<RuntimePin> nearest_plain_file(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view name);

/// The pins of the nearest `.tool-versions` at or above `dir` that has a
/// line for one of `tools` (tool names compare case-sensitively).
std::vector<RuntimePin> nearest_tool_versions(const fileset::FileSet& files, std::string_view dir,
                                              const std::vector<std::string_view>& tools);

/// Sorted by source, then value (byte-wise), without repeated pairs.
std::vector<RuntimePin> sort_pins(std::vector<RuntimePin> pins);

}  // namespace tessan::ecosystems::runtime
