// Every signal and finding of one Node package.
#pragma once

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

struct PackageSignals {
  std::vector<std::string> config_files;
  RawLanguageSignals languages;
  std::vector<RawTechnologySignal> signals;  ///< in name order, the two languages aside
  RawViteSignals vite;
  RawInertiaSignals inertia;
  std::vector<std::string> fallback;  ///< see `RawNodePackage::fallback`
  bool library = false;               ///< see `RawNodePackage::library`
  std::string not_deployed;           ///< see `RawNodePackage::not_deployed`
};

/// Reads only the manifest and file names, never file contents.
PackageSignals collect_signals(const PackageManifest& manifest, const PackageFiles& files);

}  // namespace tessan::ecosystems::node::frameworks
