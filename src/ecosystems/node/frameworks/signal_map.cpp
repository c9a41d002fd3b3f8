/*
 * Keeps a package's technology signals in a name-ordered map whose entries hold a kind and a
 * sorted, repeat-free list of evidence texts. Detectors build evidence with
 * `direct_dependency_evidence` and add it with `add_signal` or `add_signals`. At the end,
 * `classify_technologies` turns the map into records in name order, copying the texts or moving
 * them out.
 */
#include "ecosystems/node/frameworks/signal_map.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "lib/text/utf8.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

std::optional<std::string> find_in(const StringMap& map, std::string_view group, std::string_view package) {
  for (const auto& [name, version] : map) {
    // The size check rules out most names before the case-insensitive compare, and the text keeps
    // the manifest's spelling: `React` at `^18` in dependencies gives `dependencies:React@^18`.
    if (name.size() == package.size() && text::ascii_iequals(name, package)) return std::string(group) + ":" + name + "@" + version;
  }
  return std::nullopt;
}

}  // namespace

namespace {

SignalEntry& entry_of(SignalMap& map, std::string_view name, std::string_view kind) {
  auto found = map.find(name);
  if (found == map.end()) found = map.emplace(std::string(name), SignalEntry{std::string(kind), {}}).first;
  return found->second;
}

}  // namespace

void add_signal(SignalMap& map, std::string_view name, std::string_view kind, std::string evidence) {
  std::vector<std::string>& texts = entry_of(map, name, kind).evidence;
  // A binary search keeps the list sorted: an equal text already present is dropped, and any other
  // goes in at its place, so adding "b" to ["a","c"] gives ["a","b","c"].
  auto at = std::lower_bound(texts.begin(), texts.end(), evidence);
  if (at == texts.end() || *at != evidence) texts.insert(at, std::move(evidence));
}

void add_signals(SignalMap& map, std::string_view name, std::string_view kind,
                 const std::vector<std::string_view>& evidence) {
  if (evidence.empty()) return;
  std::vector<std::string>& texts = entry_of(map, name, kind).evidence;
  // `greater_equal` finds the first neighbouring pair that is not strictly ascending. Finding none
  // means the input is sorted without repeats, so an empty entry takes the list whole instead of
  // doing one binary insert per text.
  if (texts.empty() && std::adjacent_find(evidence.begin(), evidence.end(), std::greater_equal<>()) == evidence.end()) {
    // Already in byte order without repeats: taken as they are.
    texts.assign(evidence.begin(), evidence.end());
    return;
  }
  for (std::string_view text : evidence) add_signal(map, name, kind, std::string(text));
}

std::optional<std::string> direct_dependency_evidence(const PackageManifest& manifest, std::string_view package) {
  // A package listed in both dependencies and devDependencies gives only the dependencies text.
  if (auto e = find_in(manifest.dependencies, "dependencies", package)) return e;
  if (auto e = find_in(manifest.dev_dependencies, "devDependencies", package)) return e;
  return find_in(manifest.optional_dependencies, "optionalDependencies", package);
}

bool matches_config_prefix(std::string_view file_name, std::string_view prefix) {
  static constexpr std::string_view kExtensions[] = {"js", "mjs", "cjs", "ts", "mts", "cts"};
  constexpr std::string_view kInfix = ".config.";
  // At least one character must follow the infix, so with prefix "vite" the name `vite.config.ts`
  // (14 > 12) passes the length test.
  if (file_name.size() <= prefix.size() + kInfix.size()) return false;
  if (file_name.substr(0, prefix.size()) != prefix) return false;
  if (file_name.substr(prefix.size(), kInfix.size()) != kInfix) return false;
  std::string_view extension = file_name.substr(prefix.size() + kInfix.size());
  for (std::string_view e : kExtensions) {
    if (extension == e) return true;
  }
  return false;
}

std::vector<RawTechnologySignal> classify_technologies(const SignalMap& map) {
  std::vector<RawTechnologySignal> out;
  out.reserve(map.size());
  for (const auto& [name, entry] : map) {
    out.push_back(
        RawTechnologySignal{name, entry.kind, {entry.evidence.begin(), entry.evidence.end()}, entry.outranked,
                           entry.tentative});
  }
  return out;
}

std::vector<RawTechnologySignal> classify_technologies(SignalMap&& map) {
  std::vector<RawTechnologySignal> out;
  out.reserve(map.size());
  for (auto& [name, entry] : map) {
    out.push_back(RawTechnologySignal{name, std::move(entry.kind), std::move(entry.evidence), entry.outranked,
                                      entry.tentative});
  }
  return out;
}

}  // namespace tessan::ecosystems::node::frameworks
