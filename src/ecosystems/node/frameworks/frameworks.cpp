#include "ecosystems/node/frameworks/frameworks.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

struct DependencySignal {
  std::string_view name;
  std::string_view kind;
  std::string_view package;
};

// A config file alone (next.config.js, astro.config.mjs) never makes a
// signal: only the dependency does.
constexpr DependencySignal kDependencySignals[] = {
    {"astro", "framework", "astro"},
    {"nextjs", "framework", "next"},
    {"nuxt", "framework", "nuxt"},
    {"remix", "framework", "@remix-run/dev"},
    {"solidstart", "framework", "@solidjs/start"},
    {"sveltekit", "framework", "@sveltejs/kit"},
    {"react", "ui", "react"},
    {"vue", "ui", "vue"},
    {"svelte", "ui", "svelte"},
    {"solid-js", "ui", "solid-js"},
};

}  // namespace

void detect(const PackageManifest& manifest, SignalMap& map) {
  for (const DependencySignal& row : kDependencySignals) {
    if (auto evidence = direct_dependency_evidence(manifest, row.package)) {
      add_signal(map, row.name, row.kind, std::move(*evidence));
    }
  }
}

}  // namespace tessan::ecosystems::node::frameworks
