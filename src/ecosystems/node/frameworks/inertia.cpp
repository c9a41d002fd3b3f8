#include "ecosystems/node/frameworks/inertia.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

struct InertiaPackage {
  std::string_view package;
  std::string_view adapter;  ///< empty for the Vite plugin
};

// In name order, so that the package and adapter lists come out sorted.
constexpr InertiaPackage kPackages[] = {
    {"@inertiajs/react", "react"},
    {"@inertiajs/svelte", "svelte"},
    {"@inertiajs/vite", ""},
    {"@inertiajs/vue3", "vue3"},
};

}  // namespace

RawInertiaSignals detect_inertia(const PackageManifest& manifest, SignalMap& map) {
  RawInertiaSignals inertia;
  for (const InertiaPackage& row : kPackages) {
    auto evidence = direct_dependency_evidence(manifest, row.package);
    if (!evidence) continue;
    add_signal(map, "inertia", "integration", std::move(*evidence));
    inertia.packages.emplace_back(row.package);
    if (row.adapter.empty()) {
      inertia.has_vite_plugin = true;
    } else {
      inertia.adapters.emplace_back(row.adapter);
    }
    inertia.present = true;
  }
  return inertia;
}

}  // namespace tessan::ecosystems::node::frameworks
