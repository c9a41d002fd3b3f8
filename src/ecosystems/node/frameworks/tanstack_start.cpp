/*
 * Adds one "tanstack-start" framework signal. Each of the three Start packages found as a direct
 * dependency gives its own evidence text, and a package that declares none leaves the map
 * unchanged.
 */
#include "ecosystems/node/frameworks/tanstack_start.h"

namespace tessan::ecosystems::node::frameworks::tanstack_start {

void detect(const PackageManifest& manifest, SignalMap& map) {
  static constexpr std::string_view kPackages[] = {"@tanstack/react-start", "@tanstack/solid-start",
                                                   "@tanstack/start"};
  for (std::string_view package : kPackages) {
    if (auto evidence = direct_dependency_evidence(manifest, package)) {
      add_signal(map, "tanstack-start", "framework", std::move(*evidence));
    }
  }
}

}  // namespace tessan::ecosystems::node::frameworks::tanstack_start
