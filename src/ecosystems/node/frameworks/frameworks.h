// Framework, server, site-generator and UI-library signals that a package's
// direct dependencies show, and the rules that keep the plugins, adapters
// and published libraries of a framework from passing for applications.
#pragma once

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

/// Adds one signal per row of the dependency table whose package the
/// manifest declares for an application (see `serves_library`).
void detect(const PackageManifest& manifest, const PackageFiles& files, SignalMap& map);

/// Whether the package is not private and names an entry point (`exports`,
/// `main` or `module`): what npm would publish as a library.
bool is_published(const PackageManifest& manifest);

/// Whether `evidence` (a dependency text of `package`) shows a library's use
/// rather than an application's: the package is also a peer dependency (a
/// plugin or adapter); the package is a command-line tool (`bin`) without
/// both `has_config` (one of the framework's configuration files) and a
/// `build` script; it has `exports` and no scripts; or the framework is only
/// a development dependency of a published library.
bool serves_library(const PackageManifest& manifest, std::string_view package, std::string_view evidence,
                    bool has_config);

/// Whether the package says how it is started: a `start`, `dev` or `serve`
/// script (or one of their `start:…` variants) that is not handed to
/// workspace members, or the `server.js` that npm starts by default.
bool has_start_command(const PackageManifest& manifest, const PackageFiles& files);

/// Whether the manifest lists `package` in `peerDependencies` (ASCII case
/// ignored).
bool is_peer(const PackageManifest& manifest, std::string_view package);

/// Whether any package of a framework, server or UI-library row is a peer
/// dependency: the package extends that technology.
bool peers_on_known_technology(const PackageManifest& manifest);

/// Marks the signals that another signal of the package outranks: a server
/// under a meta-framework, a server another server builds on.
void mark_outranked(SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks
