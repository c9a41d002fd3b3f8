// Conversions from the records of Node discovery into result records: signal
// evidence texts, the Node dependency set and the build script's argv.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "model/records.h"

namespace tessan::ecosystems::assembly {

/// One `Evidence` per evidence text of a Node signal, in order. The text
/// stays whole as the detail; its form decides kind and path.
std::vector<model::Evidence> node_signal_evidence(const std::vector<std::string>& texts,
                                                  const std::string& manifest_path);

/// The "node" dependency set of a package: every entry of its three
/// dependency maps, sorted by group then name.
model::DependencySet node_dependency_set(const node::RawNodePackage& package);

/// The words of a build command when it is a plain word list: no shell
/// operator, quote, escape or line break, and at least one word.
std::optional<std::vector<std::string>> build_script_argv(std::string_view command);

}  // namespace tessan::ecosystems::assembly
