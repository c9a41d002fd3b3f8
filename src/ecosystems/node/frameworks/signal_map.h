// Technology signals of one Node package: named findings, each with a kind
// and a sorted set of evidence texts, collected from the manifest and from
// file names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "ecosystems/node/manifest.h"

namespace tessan::ecosystems::node::frameworks {

struct SignalEntry {
  std::string kind;
  /// In byte order, without repeats. A sorted vector: most signals have one
  /// to three texts, and the language signals get theirs already sorted.
  std::vector<std::string> evidence;
  bool outranked = false;  ///< see `RawTechnologySignal::outranked`
  bool tentative = false;  ///< see `RawTechnologySignal::tentative`
};

/// Signals by name.
using SignalMap = std::map<std::string, SignalEntry, std::less<>>;

/// Adds `evidence` to the signal `name`, creating it with `kind` when new; an
/// existing signal keeps its kind.
void add_signal(SignalMap& map, std::string_view name, std::string_view kind, std::string evidence);
/// `add_signal` for each text of `evidence`, which is best given in byte
/// order; an empty list adds nothing.
void add_signals(SignalMap& map, std::string_view name, std::string_view kind,
                 const std::vector<std::string_view>& evidence);

/// "{group}:{name}@{version}" for the first entry named `package` (ASCII
/// case ignored) in dependencies, then devDependencies, then
/// optionalDependencies; the name is kept as written.
std::optional<std::string> direct_dependency_evidence(const PackageManifest& manifest, std::string_view package);

/// Whether `file_name` is `prefix` + ".config." + one of js, mjs, cjs, ts,
/// mts, cts.
bool matches_config_prefix(std::string_view file_name, std::string_view prefix);

/// The map as records, in name order.
std::vector<RawTechnologySignal> classify_technologies(const SignalMap& map);
/// The same, taking the evidence texts out of `map` rather than copying.
std::vector<RawTechnologySignal> classify_technologies(SignalMap&& map);

}  // namespace tessan::ecosystems::node::frameworks
