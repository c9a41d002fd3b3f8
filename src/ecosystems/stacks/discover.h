// Discovery of the stacks other than Python and Node: Go, PHP, Ruby,
// Java/Kotlin, Rust, .NET, Elixir, Dart and static sites. Each is found
// from its manifest only; none of its code is analysed beyond what the
// manifest-level rules need.
#pragma once

#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::stacks {

/// The manifest names that make a directory a project of one of these
/// stacks (a `.csproj` is recognised by its extension).
inline constexpr std::string_view kManifestNames[] = {
    "go.mod",      "composer.json", "Gemfile", "pom.xml",   "build.gradle", "build.gradle.kts",
    "Cargo.toml",  "mix.exs",       "pubspec.yaml", "hugo.toml", "hugo.yaml", "hugo.json", "config.toml",
};

struct StackDiscovery {
  /// Ordered by directory and then by stack.
  std::vector<RawStackProject> projects;
  /// A dependency manifest of one of these stacks is there, outside the
  /// directories tools fill, whether or not it makes a project.
  bool manifests_found = false;
};

/// Every project found; the root `index.html` only when the root holds no
/// manifest of any ecosystem.
StackDiscovery discover(const fileset::FileSet& files);

}  // namespace tessan::ecosystems::stacks
