// Framework and UI-library signals that a package's direct dependencies
// show.
#pragma once

#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

/// Adds the meta-framework signals ("astro", "nextjs", ...) and the UI
/// library signals ("react", "vue", "svelte", "solid-js").
void detect(const PackageManifest& manifest, SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks
