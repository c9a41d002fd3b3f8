/*
 * Builds and fills the project records that the stack discoverers return. A new record gets its
 * directory, stack labels, manifest reference and a marker evidence; declared dependencies and
 * framework evidence are added to it later. Directory paths are checked one component at a time to
 * tell whether they lie inside tool output.
 */
#include "ecosystems/stacks/raw_project.h"

#include <algorithm>

#include "fileset/paths.h"

namespace tessan::ecosystems::stacks {

std::string record_dir(std::string_view file_set_dir) {
  // Both "" and "." become "."; any other directory is copied unchanged.
  return file_set_dir.empty() || file_set_dir == "." ? std::string(".") : std::string(file_set_dir);
}

model::Evidence marker(std::string path, std::string detail) {
  return model::Evidence{"marker-file", std::move(path), std::nullopt, std::move(detail)};
}

model::Evidence declared_evidence(const std::string& manifest_path, std::string_view package) {
  std::string detail(package);
  detail += " declared in ";
  const size_t slash = manifest_path.rfind('/');
  // Only the file name is shown: path "a/Cargo.toml" with package serde gives "serde declared in
  // Cargo.toml".
  detail += slash == std::string::npos ? manifest_path : manifest_path.substr(slash + 1);
  return model::Evidence{"dependency-declared", manifest_path, std::nullopt, std::move(detail)};
}

bool has_component(std::string_view dir, std::initializer_list<std::string_view> names) {
  size_t start = 0;
  // Matches whole components only: "a/target/b" has "target" but "a/targets" does not, and an
  // empty dir has no components.
  while (start < dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string_view::npos) slash = dir.size();
    const std::string_view part = dir.substr(start, slash - start);
    for (std::string_view name : names) {
      if (part == name) return true;
    }
    start = slash + 1;
  }
  return false;
}

bool in_tool_output(std::string_view dir) {
  // Downloaded dependencies and build outputs hold other projects'
  // manifests: Go and Composer `vendor`, Cargo and Maven `target`, Mix
  // `deps` and `_build`, .NET `bin` and `obj`, Dart's `.dart_tool`,
  // Gradle's `build` and `.gradle`, CocoaPods' `Pods`.
  return has_component(dir, {"vendor", "target", "deps", "_build", "bin", "obj", ".dart_tool", ".gradle", "build",
                             "Pods"});
}

void add_framework(RawStackProject& project, std::string_view name, model::Evidence evidence) {
  auto same = std::find_if(project.frameworks.begin(), project.frameworks.end(),
                           [&](const RawFramework& f) { return f.name == name; });
  // A framework seen again gains evidence rather than a second entry, so each name appears once,
  // in the order first seen.
  if (same == project.frameworks.end()) {
    project.frameworks.push_back(RawFramework{std::string(name), {std::move(evidence)}});
  } else {
    same->evidence.push_back(std::move(evidence));
  }
}

void add_declared(RawStackProject& project, std::string name, std::string specifier, std::string group) {
  model::DeclaredDep dep;
  // raw joins name and specifier with a space, as in "serde 1.0", or is the name alone when there
  // is no version.
  dep.raw = specifier.empty() ? name : name + " " + specifier;
  dep.name = std::move(name);
  dep.specifier = std::move(specifier);
  dep.group = std::move(group);
  // Taken from the project's manifest, so the project must come from new_project or have its
  // manifest set first.
  dep.source.path = project.manifest.path;
  project.declared.push_back(std::move(dep));
}

namespace {

/// The vocabulary word of a manifest file name: lower case, with dots and
/// underscores as hyphens ("Cargo.toml" is "cargo-toml", as "package.json"
/// is "package-json").
std::string manifest_kind(std::string_view name) {
  std::string kind;
  kind.reserve(name.size());
  for (const char c : name) {
    if (c == '.' || c == '_') {
      kind.push_back('-');
    } else if (c >= 'A' && c <= 'Z') {
      // Only ASCII capitals are lowered and other bytes pass through: "build.gradle.kts" becomes
      // "build-gradle-kts".
      kind.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      kind.push_back(c);
    }
  }
  return kind;
}

}  // namespace

RawStackProject new_project(std::string_view file_set_dir, std::string_view manifest_name, std::string language,
                            std::string stack, std::string ecosystem, std::string package_manager) {
  RawStackProject project;
  project.dir = record_dir(file_set_dir);
  project.language = std::move(language);
  project.stack = std::move(stack);
  project.ecosystem = std::move(ecosystem);
  project.package_manager = std::move(package_manager);
  project.manifest =
      model::ManifestRef{fileset::path_in_record_dir(file_set_dir, manifest_name), manifest_kind(manifest_name)};
  // Each record starts with one marker evidence that points at its manifest, with the bare
  // manifest name as the detail.
  project.evidence.push_back(marker(project.manifest.path, std::string(manifest_name)));
  return project;
}

}  // namespace tessan::ecosystems::stacks
