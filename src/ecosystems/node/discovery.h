// What Node discovery finds: packages, workspaces and parse errors.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/runtime/runtime_pins.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::node {

using StringMap = std::map<std::string, std::string, std::less<>>;

struct RawNodeParseError {
  std::string path;
  std::string message;
};

struct RawPackageManager {
  std::string name;
  std::optional<std::string> version;
  std::string source;  ///< the file that decided it
  bool declared = false;  ///< decided by a `packageManager` field
};

struct RawTechnologySignal {
  std::string name;
  std::string kind;
  std::vector<std::string> evidence;
  /// Another signal of the package builds on this one or serves it (a
  /// meta-framework over the server it runs on), or the server is only a
  /// development dependency: it supports and never leads.
  bool outranked = false;
  /// A server framework the package shows no way of running (no `start`,
  /// `dev` or `serve` script, no configuration file or command of the
  /// framework, no entry module that listens): it leads at low confidence,
  /// and not at all in a library another package depends on.
  bool tentative = false;
};

struct RawLanguageSignals {
  /// Every text of each language signal, in byte order without repeats,
  /// and the first of them (at most 32 texts of the "typescript" signal,
  /// then of the "javascript" one, in byte order): views of the file set's
  /// paths (and "dependency:typescript"), valid while the file set is. Most
  /// packages of a large tree make no application, so their signals are
  /// spelled out only for those that do (`language_signals`).
  std::vector<std::string_view> evidence;
  std::vector<std::string_view> typescript;
  std::vector<std::string_view> javascript;
  std::optional<std::string> primary;
  bool has_typescript = false;
  bool has_javascript = false;
};

struct RawViteSignals {
  std::vector<std::string> config_files;
  bool has_dependency = false;
  bool has_index_html = false;
  bool standalone = false;
};

struct RawInertiaSignals {
  std::vector<std::string> adapters;
  std::vector<std::string> packages;
  bool has_vite_plugin = false;
  bool present = false;
};

struct RawNodePackage {
  std::string dir;  ///< "." for the root
  std::string manifest_path;
  std::vector<runtime::RuntimePin> version_pins;
  std::vector<std::string> package_manager_candidates;
  std::vector<std::string> workspaces;
  std::vector<std::string> config_files;
  RawLanguageSignals languages;
  std::vector<RawTechnologySignal> signals;
  RawViteSignals vite;
  RawInertiaSignals inertia;
  std::optional<std::string> name;
  std::optional<std::string> requires_node;
  std::optional<RawPackageManager> package_manager;
  std::optional<std::string> index_html;
  StringMap dependencies;
  StringMap dev_dependencies;
  StringMap optional_dependencies;
  StringMap scripts;
  /// What stands in for a framework in a package that has a `build` script
  /// and no framework: its UI libraries, or "static-site" for a bare
  /// index.html. Empty when the package has a framework or is a library.
  std::vector<std::string> fallback;
  /// Shaped like a library or a command-line tool: a peer dependency on a
  /// known technology, a `bin`, or published (not private, with an entry
  /// point) without a `start` script. Such a package gets no fallback and
  /// no notice; its framework signals, already refined, still count.
  bool library = false;
  /// Another package of the scan declares this one's name as a dependency.
  bool consumed = false;
  /// Not a web deployment, whatever its signals: "desktop" or "mobile" for
  /// the shell of a native application (Tauri, Electron, Capacitor, React
  /// Native without web output), "email" for a package that builds e-mail
  /// templates, "template" for a scaffolding template. Empty otherwise.
  std::string not_deployed;
  std::vector<model::EnvVar> env_vars;             ///< variable reads, not yet merged
  std::vector<model::Diagnostic> env_diagnostics;  ///< from the search for them
  bool parsed = false;
  bool declares_workspaces = false;
};

struct RawNodeWorkspace {
  std::string dir;  ///< "." for the scan root
  std::vector<std::string> sources;
  std::vector<std::string> patterns;
  std::vector<std::string> members;
  std::vector<std::string> unmatched;
  std::optional<RawPackageManager> package_manager;
  bool has_manifest = false;
};

struct RawNodeDiscovery {
  std::vector<RawNodePackage> packages;
  std::vector<RawNodeWorkspace> workspaces;
  std::vector<RawNodeParseError> errors;
};

/// The "javascript" and "typescript" signals (kind "language") of a
/// package, in that order, each only when it has evidence.
std::vector<RawTechnologySignal> language_signals(const RawLanguageSignals& languages);

/// Finds every package.json and workspace declaration. Never fails.
RawNodeDiscovery discover(const fileset::FileSet& files);
/// The same, asking `pins` (an index of `files`, which may serve other
/// ecosystems of the same scan) for the runtime pins.
RawNodeDiscovery discover(const fileset::FileSet& files, runtime::PinIndex& pins);

}  // namespace tessan::ecosystems::node
