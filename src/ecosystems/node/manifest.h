// package.json reading: the few fields the Node side needs, each checked for
// type, with every problem kept as a message instead of stopping the read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"
#include "lib/json/json.h"

namespace tessan::ecosystems::node {

/// The facts of one package.json.
struct PackageManifest {
  std::vector<std::string> workspaces;  ///< trimmed patterns, sorted, unique
  std::optional<std::string> name;
  std::optional<std::string> package_manager;  ///< `packageManager`, untrimmed
  std::optional<std::string> requires_node;    ///< `engines.node`
  StringMap dependencies;
  StringMap dev_dependencies;
  StringMap optional_dependencies;
  StringMap scripts;
  /// The names in `peerDependencies`, ASCII lower-cased and sorted, read
  /// without type reports: they tell a plugin or adapter of a framework
  /// from an application.
  std::vector<std::string> peer_names;
  bool is_private = false;           ///< `"private": true`
  /// `main` when it is a string: the module `node .` runs.
  std::optional<std::string> main;
  bool declares_entry = false;       ///< has `exports`, `main` or `module`
  bool declares_exports = false;     ///< has `exports`
  bool declares_bin = false;         ///< has `bin` as a path or a map of them
  bool parsed = false;               ///< valid JSON with an object at the root
  bool declares_workspaces = false;  ///< the root has a `workspaces` key
};

/// Reads the package.json `text` found at `path`. Problems are appended to
/// `errors`, each with `path`; a broken document gives an empty manifest.
PackageManifest parse_package_json(std::string_view path, std::string_view text,
                                   std::vector<RawNodeParseError>& errors);

/// The string member `key` of `object`: absent when missing or null; any
/// other non-string value is reported and gives absent.
std::optional<std::string> optional_string(const json::Value& object, std::string_view key,
                                           std::string_view path, std::vector<RawNodeParseError>& errors);

/// The string-valued members of the object member `key` of `object`. A
/// missing key gives an empty map; a non-object value and every non-string
/// member are reported.
StringMap string_map(const json::Value& object, std::string_view key, std::string_view path,
                     std::vector<RawNodeParseError>& errors);

RawNodeParseError raw_error(std::string_view path, std::string_view message);

/// `text` without one leading UTF-8 byte-order mark, which npm and Node
/// accept at the start of package.json (and js-yaml at the start of YAML).
std::string_view without_byte_order_mark(std::string_view text);

}  // namespace tessan::ecosystems::node
