// Inertia.js: its client adapters and its Vite plugin.
#pragma once

#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

/// The Inertia findings; adds the "inertia" signal when a package is found.
RawInertiaSignals detect_inertia(const PackageManifest& manifest, SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks
