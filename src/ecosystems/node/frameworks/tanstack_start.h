// TanStack Start: one signal for any of its React, Solid or legacy packages.
#pragma once

#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks::tanstack_start {

/// Adds "tanstack-start" with one evidence text per package found.
void detect(const PackageManifest& manifest, SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks::tanstack_start
