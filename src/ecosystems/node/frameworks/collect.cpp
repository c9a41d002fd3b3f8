/*
 * Runs each detector of one Node package in a fixed order over one shared signal map, then hands
 * the finished map to classification as the package's signal list.
 */
#include "ecosystems/node/frameworks/collect.h"

#include <utility>

#include "ecosystems/node/frameworks/fallback.h"
#include "ecosystems/node/frameworks/frameworks.h"
#include "ecosystems/node/frameworks/inertia.h"
#include "ecosystems/node/frameworks/languages.h"
#include "ecosystems/node/frameworks/not_deployed.h"
#include "ecosystems/node/frameworks/vite.h"

namespace tessan::ecosystems::node::frameworks {

PackageSignals collect_signals(const PackageManifest& manifest, const PackageFiles& files) {
  PackageSignals out;
  SignalMap map;
  detect(manifest, files, map);
  // Must run before detect_fallback, which skips outranked framework and server signals when it
  // looks for one that leads.
  mark_outranked(map);
  out.languages = detect_languages(manifest, files);
  out.config_files = config_files(files);
  out.vite = detect_vite(manifest, files, out.config_files, map);
  out.inertia = detect_inertia(manifest, map);
  Fallback fallback = detect_fallback(manifest, files, out.vite.standalone, map);
  out.library = fallback.library;
  out.fallback = std::move(fallback.primaries);
  out.not_deployed = not_deployed(manifest, files);
  // Runs last because the map is moved here, after the fallback may have added its "static-site"
  // signal.
  out.signals = classify_technologies(std::move(map));
  return out;
}

}  // namespace tessan::ecosystems::node::frameworks
