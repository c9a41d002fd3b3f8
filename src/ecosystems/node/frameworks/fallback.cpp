#include "ecosystems/node/frameworks/fallback.h"

#include <algorithm>

#include "ecosystems/node/frameworks/frameworks.h"
#include "ecosystems/node/scripts.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

bool leads(const SignalEntry& entry) {
  return (entry.kind == "framework" || entry.kind == "server-framework") && !entry.outranked;
}

}  // namespace

Fallback detect_fallback(const PackageManifest& manifest, const PackageFiles& files, bool standalone_vite,
                         SignalMap& map) {
  Fallback out;
  out.library = peers_on_known_technology(manifest) || manifest.declares_bin ||
                (is_published(manifest) && !manifest.scripts.contains("start"));
  // A build handed to the workspace members builds nothing here.
  if (out.library || standalone_vite || !manifest.scripts.contains("build") ||
      delegates_to_members(manifest.scripts, "build")) {
    return out;
  }
  if (std::any_of(map.begin(), map.end(), [](const auto& s) { return leads(s.second); })) return out;
  bool has_ui = false;
  for (const auto& [name, entry] : map) {
    if (entry.kind != "ui") continue;
    has_ui = true;
    // A UI library only a published package develops against is its own,
    // and its index.html a demonstration page.
    if (!serves_library(manifest, name, *entry.evidence.begin(), false)) out.primaries.push_back(name);
  }
  if (!has_ui && files.index_html) {
    add_signal(map, "static-site", "static-site", "marker:" + *files.index_html);
    add_signal(map, "static-site", "static-site", "script:build");
    out.primaries.emplace_back("static-site");
  }
  return out;
}

}  // namespace tessan::ecosystems::node::frameworks
