// Packages that build without a known framework: a UI library or a bare
// index.html with a `build` script still makes an application, at low
// confidence, unless the package is shaped like a library.
#pragma once

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

struct Fallback {
  bool library = false;                ///< see `RawNodePackage::library`
  std::vector<std::string> primaries;  ///< see `RawNodePackage::fallback`
};

/// Decides the fallback once every other signal is in `map`; adds the
/// "static-site" signal when a bare index.html is the fallback.
Fallback detect_fallback(const PackageManifest& manifest, const PackageFiles& files, bool standalone_vite,
                         SignalMap& map);

}  // namespace tessan::ecosystems::node::frameworks
