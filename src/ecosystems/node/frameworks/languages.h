// TypeScript and JavaScript evidence: config files beside the manifest, the
// `typescript` dependency and the package's own source files.
#pragma once

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/frameworks/signal_map.h"

namespace tessan::ecosystems::node::frameworks {

/// The language findings, with the evidence of the "typescript" and
/// "javascript" signals as views of the paths in `files`.
RawLanguageSignals detect_languages(const PackageManifest& manifest, const PackageFiles& files);

}  // namespace tessan::ecosystems::node::frameworks
