// Configuration files of a package and the Vite signal, including the
// standalone Vite app: `vite` as a direct dependency with an index.html
// beside the manifest.
#pragma once

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

/// The direct files that configure a tool (tsconfig.json, jsconfig.json,
/// astro/next/nuxt/remix/svelte/vite configs), sorted by path.
std::vector<std::string> config_files(const PackageFiles& files);

/// The Vite findings; adds the "vite" signal when there is any evidence.
RawViteSignals detect_vite(const PackageManifest& manifest, const PackageFiles& files,
                           const std::vector<std::string>& config_files, SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks
