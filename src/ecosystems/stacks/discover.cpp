/*
 * Runs the discovery of each of these stacks over one file set and merges the results. It finds
 * the directories holding each manifest name in a single query and collects .csproj files by
 * extension. It then gives each stack its list of directories, adds a root index.html page only
 * when the root has no manifest, and orders the projects by directory. It also reports whether any
 * dependency manifest lies outside tool output.
 */
#include "ecosystems/stacks/discover.h"

#include <algorithm>

#include "ecosystems/boundary/project_directories.h"
#include "ecosystems/dart/discover.h"
#include "ecosystems/dotnet/discover.h"
#include "ecosystems/elixir/discover.h"
#include "ecosystems/go/discover.h"
#include "ecosystems/java/discover.h"
#include "ecosystems/php/discover.h"
#include "ecosystems/ruby/discover.h"
#include "ecosystems/rust/discover.h"
#include "ecosystems/static_site/discover.h"

namespace tessan::ecosystems::stacks {

namespace {

std::vector<std::string> sorted_union(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

void append(std::vector<RawStackProject>& out, std::vector<RawStackProject> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool is_csproj(std::string_view path) { return path.ends_with(".csproj"); }

/// Whether the root holds a manifest of any ecosystem.
bool root_has_manifest(const fileset::FileSet& files, const std::vector<std::string>& csproj) {
  for (std::string_view name : boundary::kProjectManifestNames) {
    // A bare name given to contains looks only at the root.
    if (files.contains(name)) return true;
  }
  for (std::string_view name : kManifestNames) {
    if (files.contains(name)) return true;
  }
  // A .csproj at the root has no '/' in its path.
  return std::any_of(csproj.begin(), csproj.end(),
                     [](const std::string& path) { return path.find('/') == std::string::npos; });
}

/// Whether any dependency manifest (not a site's configuration) lies
/// outside the directories tools fill.
bool manifests_found(const std::vector<std::vector<std::string>>& dirs, const std::vector<std::string>& csproj) {
  const auto outside = [](const std::string& path) { return !in_tool_output(path); };
  for (size_t i = 0; i < dirs.size(); ++i) {
    // Index i of dirs matches kManifestNames[i]; the Hugo and config.toml names are skipped.
    if (kManifestNames[i].starts_with("hugo.") || kManifestNames[i] == "config.toml") continue;
    if (std::any_of(dirs[i].begin(), dirs[i].end(), outside)) return true;
  }
  return std::any_of(csproj.begin(), csproj.end(), outside);
}

}  // namespace

StackDiscovery discover(const fileset::FileSet& files) {
  std::vector<std::string_view> names(std::begin(kManifestNames), std::end(kManifestNames));
  const auto dirs = files.dirs_with_each(names);
  // This binding relies on dirs_with_each returning one list per name, in kManifestNames order;
  // adding a name means updating this list too.
  const auto& [go_mod, composer, gemfile, pom, gradle, gradle_kts, cargo, mix, pubspec, hugo_toml, hugo_yaml,
               hugo_json, config_toml] = std::tie(dirs[0], dirs[1], dirs[2], dirs[3], dirs[4], dirs[5], dirs[6],
                                                  dirs[7], dirs[8], dirs[9], dirs[10], dirs[11], dirs[12]);
  std::vector<std::string> csproj;
  for (std::string_view path : files.under("")) {
    if (is_csproj(path)) csproj.emplace_back(path);
  }

  // The order of the stacks here decides which one a directory shared by
  // two stacks reports.
  std::vector<RawStackProject> out;
  append(out, go::discover(files, go_mod));
  append(out, rust::discover(files, cargo));
  append(out, java::discover(files, pom, sorted_union(gradle, gradle_kts)));
  append(out, dotnet::discover(files, csproj));
  append(out, elixir::discover(files, mix));
  append(out, php::discover(files, composer));
  append(out, ruby::discover(files, gemfile));
  append(out, dart::discover(files, pubspec));
  append(out, static_site::discover_hugo(
                  files, sorted_union(sorted_union(hugo_toml, hugo_yaml), sorted_union(hugo_json, config_toml))));
  if (!root_has_manifest(files, csproj)) {
    if (auto page = static_site::root_page(files)) out.push_back(std::move(*page));
  }
  // A stable sort by directory keeps the append order above among the projects of one directory,
  // and that order ranks the stacks there.
  std::stable_sort(out.begin(), out.end(),
                   [](const RawStackProject& a, const RawStackProject& b) { return a.dir < b.dir; });
  return StackDiscovery{std::move(out), manifests_found(dirs, csproj)};
}

}  // namespace tessan::ecosystems::stacks
